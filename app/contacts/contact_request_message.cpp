/*
 * Packs a contact request's message and its links into one plain text and takes such a text apart
 * again. The links follow the message under a marker line, two lines each with a blank line
 * between them. Composing checks links and length and throws a FormatError on a breach; parsing
 * never rejects a text for its format but shows it whole. The writing and reading sides depend on
 * the same layout and must change together.
 */
#include "contacts/contact_request_message.h"

#include "records/errors.h"
#include "service/collaboration_protocol.h"

#include <QSet>

namespace {
// Longer received texts are shown whole without looking for links, so a huge text costs
// one pass at most.
constexpr qsizetype kParsedTextLimit = 4000;
// Has to match the heading written by requestMessageDraft, or sent links would be shown as plain
// text.
const QString kLinksMarker = QStringLiteral("Shared links:\n");

// The links of a links block, or none when any part of it does not follow the format.
std::optional<QList<RequestLink>> parseLinksBlock(const QString& rest) {
    const QStringList blocks = rest.split(QStringLiteral("\n\n"));
    if (blocks.size() > request_message::kLinkLimit) return std::nullopt;
    const QStringList labels = requestLinkKindLabels();
    QList<RequestLink> links;
    for (const QString& block : blocks) {
        const QStringList lines = block.split(u'\n');
        if (lines.size() != 2) return std::nullopt;
        std::optional<int> kind;
        // The label's position in the list becomes the link kind through the cast below, so the
        // labels must keep the enum's order.
        for (int k = 0; k < labels.size() && !kind; ++k)
            if (lines[0].startsWith(labels[k] + QStringLiteral(": "))) kind = k;
        if (!kind) return std::nullopt;
        const QString& address = lines[1];
        if (!address.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) &&
            !address.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
            return std::nullopt;
        const NormalisedRequestLink normalised = normaliseRequestLink(address);
        // The 2 skips the colon and space after the label.
        const QString candidate = lines[0].mid(labels[*kind].size() + 2);
        QString bareHost = normalised.host;
        if (bareHost.startsWith(u'[') && bareHost.endsWith(u']'))
            bareHost = bareHost.mid(1, bareHost.size() - 2);
        // A title equal to the host counts as no title. Brackets are taken off an IPv6 host first,
        // so "[::1]" is compared as "::1".
        const QString title = candidate == bareHost ? QString() : cleanRequestLinkTitle(candidate);
        links.append(RequestLink(normalised.text, title, static_cast<RequestLinkKind>(*kind)));
    }
    // Throws on a duplicate link, which parseRequestMessage turns into showing the whole text.
    validateRequestLinks(links);
    return links;
}
}  // namespace

QString normaliseRequestLineEndings(const QString& text) {
    QString normalised = text;
    // The pair goes first; replacing single carriage returns before it would turn each Windows
    // line ending into two line breaks.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(u'\r', u'\n');
    return normalised.trimmed();
}

void validateRequestLinks(const QList<RequestLink>& links) {
    if (links.size() > request_message::kLinkLimit)
        throw FormatError(QStringLiteral("Attach up to 3 links to each request."));
    QSet<QString> seen;
    for (const RequestLink& link : links) {
        // The results of these two calls are dropped; they are made for what they refuse by
        // throwing.
        normaliseRequestLink(link.uri());
        cleanRequestLinkTitle(link.title());
        const QString key = link.duplicateKey();
        if (seen.contains(key)) throw FormatError(QStringLiteral("That link is already attached."));
        seen.insert(key);
    }
}

QString requestMessageDraft(const QString& message, const QList<RequestLink>& links) {
    // An empty message leaves no blank lines ahead of the marker, the second form
    // parseRequestMessage accepts.
    const QString text = normaliseRequestLineEndings(message);
    if (links.isEmpty()) return text;
    QStringList blocks;
    for (const RequestLink& link : links) blocks << link.wireText();
    QString draft = text.isEmpty() ? QString() : text + QStringLiteral("\n\n");
    return draft + QStringLiteral("Shared links:\n") + blocks.join(QStringLiteral("\n\n"));
}

QString composeRequestMessage(const QString& message, const QList<RequestLink>& links) {
    validateRequestLinks(links);
    const QString draft = requestMessageDraft(message, links);
    // Tested here before the last step's own limit, so the sentence names message and links
    // together.
    if (requestCharacterCount(draft) > request_message::kMessageLimit)
        throw FormatError(
            QStringLiteral("Keep your message and links together to 1,000 characters or fewer."));
    return normaliseContactRequestMessage(draft);
}

QString normaliseContactRequestMessage(const QString& text) {
    const QString normalised = normaliseRequestLineEndings(text);
    if (requestCharacterCount(normalised) > request_message::kMessageLimit)
        throw FormatError(QStringLiteral("Keep your message to 1,000 characters or fewer."));
    return normalised;
}

RequestMessageParts parseRequestMessage(const QString& received) {
    const QString text = normaliseRequestLineEndings(received);
    // The fallback for every text that doesn't match exactly: all of it as the message, with no
    // links.
    const RequestMessageParts whole{text, {}};
    if (text.size() > kParsedTextLimit) return whole;
    qsizetype restStart = -1;
    QString message;
    // The last marker is taken, so a message that itself contains the heading keeps it as text.
    const qsizetype marker = text.lastIndexOf(QStringLiteral("\n\n") + kLinksMarker);
    if (marker >= 0) {
        message = text.left(marker);
        restStart = marker + 2 + kLinksMarker.size();
    } else if (text.startsWith(kLinksMarker)) {
        restStart = kLinksMarker.size();
    } else {
        return whole;
    }
    try {
        const auto links = parseLinksBlock(text.mid(restStart));
        if (!links) return whole;
        return {message, *links};
    } catch (const FormatError&) {
        return whole;
    }
}

QString contactRequestMessageFrom(const boost::json::object& request) {
    // "message" wins over "body"; a blank or non-string value falls through to the next key, and
    // empty text is returned when neither serves.
    for (const char* key : {"message", "body"}) {
        const auto* value = request.if_contains(key);
        if (value && value->is_string()) {
            const QString text = jsonValueText(*value);
            if (!text.trimmed().isEmpty()) return normaliseRequestLineEndings(text);
        }
    }
    return {};
}
