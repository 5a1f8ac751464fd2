/*
 * Validates and normalises the links attached to a request, and derives the texts used to send and
 * compare them. A RequestLink passes its address through normaliseRequestLink and its title
 * through cleanRequestLinkTitle while it is constructed, so a refused field throws FormatError and
 * no link comes into being. The address is split by hand into scheme, host, port and remainder,
 * and the host goes through refusedHost, which reads numeric hosts the way a browser would. The
 * stored text and its path position then serve wireText and duplicateKey.
 */
#include "contacts/request_links.h"

#include "records/errors.h"

#include <QHostAddress>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace {

// This sentence answers a wrong length or a forbidden character; the next one answers a wrong
// scheme, a user name or a refused host.
const QString kAddressSentence =
    QStringLiteral("Enter a web or shared-file link, up to 600 characters, without spaces.");
const QString kHttpSentence =
    QStringLiteral("Use a full http:// or https:// link, without a username or password.");
const QString kTitleSentence = QStringLiteral("Use a single-line link title of up to 60 characters.");

// Zero-width and direction-control characters: invisible, and able to make an address or
// a title read differently from what it is.
bool isInvisibleControl(char16_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isControl(char16_t c) { return c <= 0x1F || c == 0x7F; }

// Limited to ASCII on purpose: QChar's own letter and digit tests also accept other scripts, which
// have no place in a scheme or an IPv4 number.
bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The length of the scheme and its colon at the start of `text`, or 0 when there is none.
qsizetype schemeLength(const QString& text) {
    if (text.isEmpty() || !isAsciiLetter(text[0])) return 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u':') return i + 1;
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'+' && c != u'.' && c != u'-') return 0;
    }
    return 0;
}

// One part of an IPv4 literal as browsers read it: decimal, octal after a leading 0,
// hexadecimal after 0x.
std::optional<quint64> ipv4Part(QStringView part) {
    if (part.isEmpty()) return std::nullopt;
    int base = 10;
    if (part.size() >= 2 && part[0] == u'0' && (part[1] == u'x' || part[1] == u'X')) {
        part = part.mid(2);
        base = 16;
        // A bare "0x" counts as zero, not as an error.
        if (part.isEmpty()) return 0;
    } else if (part.size() >= 2 && part[0] == u'0') {
        part = part.mid(1);
        base = 8;
    }
    // Checked after the prefix is removed, so leading zeros count towards the 12 digits except the
    // one that marks octal.
    if (part.size() > 12) return std::nullopt;
    bool ok = false;
    const quint64 value = part.toULongLong(&ok, base);
    if (!ok) return std::nullopt;
    for (QChar c : part)  // toULongLong accepts a sign and spaces; a host part may not
        if (!(isAsciiDigit(c) || (base == 16 && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))))
            return std::nullopt;
    return value;
}

// A host whose last label is a number is an IPv4 literal to a browser, whatever its
// notation ("127.1", "0x7f.0.0.1"): its address, or nothing when it is not one at all.
// `malformed` is set when the host ends in a number but is no valid address.
std::optional<quint32> ipv4Literal(const QString& host, bool& malformed) {
    malformed = false;
    const QStringList parts = host.split(u'.');
    const QString& last = parts.last();
    // "example.12" ends in a number and must then parse as an address, whereas "1.2.0xzz" does not
    // and is treated as an ordinary name.
    const bool endsInNumber =
        !last.isEmpty() && (std::all_of(last.begin(), last.end(), isAsciiDigit) ||
                            ((last.startsWith(u"0x") || last.startsWith(u"0X")) && ipv4Part(last)));
    if (!endsInNumber) return std::nullopt;
    // Set ahead of the checks so that every early return below reports a bad address; it is
    // cleared only once all parts have fitted.
    malformed = true;
    if (parts.size() > 4) return std::nullopt;
    quint64 address = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto value = ipv4Part(parts[i]);
        if (!value) return std::nullopt;
        const bool lastPart = i + 1 == parts.size();
        // The last part fills all the bytes the earlier ones left. In "127.1" there are two parts,
        // so the last covers 5 - 2 = 3 bytes and must be below 2^24; the result is 127 << 24 | 1,
        // which is 127.0.0.1.
        const int remainingBytes = lastPart ? static_cast<int>(5 - parts.size()) : 1;
        if (*value >= (quint64(1) << (8 * remainingBytes))) return std::nullopt;
        address = lastPart ? (address << (8 * remainingBytes)) | *value : (address << 8) | *value;
    }
    malformed = false;
    return static_cast<quint32>(address);
}

// Addresses of this computer or of a private network: a shared link must never lead there.
bool isRefusedIpv4(quint32 a) {
    const auto inRange = [a](quint32 network, int bits) {
        return (a >> (32 - bits)) == (network >> (32 - bits));
    };
    return a == 0 || inRange(0x7F000000, 8) || inRange(0x0A000000, 8) || inRange(0xAC100000, 12) ||
           inRange(0xC0A80000, 16) || inRange(0xA9FE0000, 16);
}

// Expects a host already in lower case, since the names are compared exactly; the caller lowers it
// first.
bool refusedHost(const QString& host) {
    if (host == u"localhost" || host.endsWith(u".localhost") || host.endsWith(u".local")) return true;
    // A name without a dot is refused too, as is a bracketed IPv6 literal written without one, so
    // only dotted literals reach the branch below.
    if (host.contains(u'%') || !host.contains(u'.') || host.startsWith(u'.') || host.endsWith(u'.') ||
        host.contains(u".."))
        return true;
    if (host.startsWith(u'[')) {
        QHostAddress address;
        if (!host.endsWith(u']') || !address.setAddress(host.mid(1, host.size() - 2))) return true;
        bool mapped = false;
        const quint32 v4 = address.toIPv4Address(&mapped);
        return mapped && isRefusedIpv4(v4);
    }
    bool malformed = false;
    const auto v4 = ipv4Literal(host, malformed);
    return malformed || (v4 && isRefusedIpv4(*v4));
}

}  // namespace

QString requestLinkKindLabel(RequestLinkKind kind) {
    switch (kind) {
        case RequestLinkKind::website:
            return QStringLiteral("Website");
        case RequestLinkKind::document:
            return QStringLiteral("Document");
        case RequestLinkKind::image:
            return QStringLiteral("Image");
        case RequestLinkKind::video:
            return QStringLiteral("Video");
        case RequestLinkKind::folder:
            return QStringLiteral("Folder");
        case RequestLinkKind::other:
            return QStringLiteral("Other");
    }
    return QStringLiteral("Other");
}

QStringList requestLinkKindLabels() {
    QStringList labels;
    // The position of each label equals its kind's number, so an index into this list can be used
    // as the kind. This relies on `other` staying the last enumerator.
    for (int i = 0; i <= static_cast<int>(RequestLinkKind::other); ++i)
        labels << requestLinkKindLabel(static_cast<RequestLinkKind>(i));
    return labels;
}

// Counts graphemes, the characters a reader sees: an "e" followed by a combining accent is two
// code units but counts as one.
qsizetype requestCharacterCount(const QString& text) {
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

NormalisedRequestLink normaliseRequestLink(const QString& address) {
    QString text = address.trimmed();
    if (text.isEmpty() || text.size() > request_message::kAddressLimit) throw FormatError(kAddressSentence);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (c.isSpace() || isControl(u) || u == u'\\' || u == u'<' || u == u'>' || u == u'"' ||
            isInvisibleControl(u))
            throw FormatError(kAddressSentence);
    }
    if (schemeLength(text) == 0) text.prepend(QStringLiteral("https://"));

    // Looked up again because the prefix may just have moved the start of the text.
    const qsizetype colon = schemeLength(text) - 1;
    const QString scheme = text.left(colon).toLower();
    if ((scheme != u"http" && scheme != u"https") || !QUrl(text, QUrl::StrictMode).isValid() ||
        QStringView(text).mid(colon + 1, 2) != u"//")
        throw FormatError(kHttpSentence);
    const qsizetype authorityStart = colon + 3;
    qsizetype authorityEnd = authorityStart;
    while (authorityEnd < text.size() && text[authorityEnd] != u'/' && text[authorityEnd] != u'?' &&
           text[authorityEnd] != u'#')
        ++authorityEnd;
    const QString authority = text.mid(authorityStart, authorityEnd - authorityStart);
    // Only the authority is searched, so an "@" later in the path or query is allowed.
    if (authority.contains(u'@')) throw FormatError(kHttpSentence);

    QString host;
    QString portPart;  // ":" and the port, as written
    // An IPv6 host contains colons of its own, so the port is looked for only after the closing
    // bracket.
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0) throw FormatError(kHttpSentence);
        host = authority.left(close + 1);
        portPart = authority.mid(close + 1);
        if (!portPart.isEmpty() && !portPart.startsWith(u':')) throw FormatError(kHttpSentence);
    } else {
        const qsizetype portColon = authority.indexOf(u':');
        host = portColon < 0 ? authority : authority.left(portColon);
        portPart = portColon < 0 ? QString() : authority.mid(portColon);
    }
    host = host.toLower();
    if (host.isEmpty() || refusedHost(host)) throw FormatError(kHttpSentence);

    NormalisedRequestLink link;
    // Scheme and host are stored in lower case; the port, path, query and fragment keep their
    // spelling, because case can matter after the host.
    link.text = scheme + QStringLiteral("://") + host + portPart;
    link.pathStart = link.text.size();
    link.text += text.mid(authorityEnd);
    link.host = host;
    return link;
}

QString cleanRequestLinkTitle(const QString& title) {
    const QString trimmed = title.trimmed();
    // Trimming came first, so a line break at either end is forgiven while one inside the title is
    // refused. An empty title passes.
    for (QChar c : trimmed)
        if (isControl(c.unicode()) || isInvisibleControl(c.unicode())) throw FormatError(kTitleSentence);
    if (requestCharacterCount(trimmed) > request_message::kTitleLimit) throw FormatError(kTitleSentence);
    return trimmed;
}

RequestLink::RequestLink(const QString& address, const QString& title, RequestLinkKind kind)
    : uri_(normaliseRequestLink(address)), title_(cleanRequestLinkTitle(title)), kind_(kind) {}

QString RequestLink::wireText() const {
    return kindLabel() + QStringLiteral(": ") + label() + u'\n' + uri_.text;
}

QString RequestLink::duplicateKey() const {
    const qsizetype start = uri_.pathStart;
    const bool emptyPath = start >= uri_.text.size() || uri_.text[start] == u'?' || uri_.text[start] == u'#';
    if (!emptyPath) return uri_.text;
    QString key = uri_.text;
    key.insert(start, u'/');
    return key;
}
