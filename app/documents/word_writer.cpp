// The writer joins many short pieces into each part; joined as one expression, they are
// copied once into a text of the right size instead of through a new text at every step.
#define QT_USE_QSTRINGBUILDER

#include "documents/word_writer.h"

#include "documents/word_docx.h"
#include "records/errors.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>
#include <QRegularExpression>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// These declarations go on the root element of every part that uses the prefixes: document,
// header, footer, styles and numbering. The text starts with a space because it is joined straight
// onto the element name.
const QString kNamespaces = QStringLiteral(
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"");
// A prefix, completed by a last word such as "image", "hyperlink", "styles" or "officeDocument".
// The closing slash is needed, because the word is appended directly.
const QString kRelationshipTypes =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
// Must stay equal to the `pic` namespace in kNamespaces: `image` names it as the uri of the
// graphic data whose content uses that prefix.
const QString kPictureNamespace = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture");

// The package's parts are deflated. A fuzzing build stores them instead: it tests the writer,
// not zlib, and the compressor's set-up of a few hundred kilobytes for every part would be
// most of each input's time under the sanitizers.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr int kZipMethod = 0;
#else
constexpr int kZipMethod = Z_DEFLATED;
#endif

// EMUs are the length unit of drawings, 914400 to the inch. That gives 914400 / 25.4 = 36000 per
// millimetre, 914400 / 96 = 9525 per CSS pixel and 914400 / 1440 = 635 per twip.
constexpr double kEmuPerMm = 36000;
constexpr double kEmuPerPixel = 9525;
constexpr double kEmuPerTwip = 635;
// The space between text columns, 10 mm. It belongs with the `w:space="567"` that `build` writes:
// 567 twips * 635 is about 360000 EMU. If only one of the two changes, pictures are fitted to a
// column width the page does not have.
constexpr double kColumnGapEmu = 360000;

// Halves away from zero, as std::round does.
qint64 whole(double value) { return static_cast<qint64>(std::llround(value)); }
// The sizes in the markup are written as whole numbers, so fractions are rounded here, at the last
// moment: 1417.32 becomes "1417".
QString num(double value) { return QString::number(whole(value)); }

// A number as CSS text: whole numbers without a fraction.
QString cssNumber(double value) {
    // Beyond 1e15 a double could leave the range of the cast, and its last digits stop being
    // exact. Such values take the general form below, with 15 significant digits.
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

bool isAnyOf(const QString& tag, std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names)
        if (tag == QStringView(name)) return true;
    return false;
}

bool isNumber(const boost::json::value& value) {
    return value.is_int64() || value.is_uint64() || value.is_double();
}

// Call it only after `isNumber` has said yes. JSON integers are held signed or unsigned depending
// on their size, so both forms are tried before the value is taken as a double.
double toDouble(const boost::json::value& value) {
    if (value.is_int64()) return static_cast<double>(value.as_int64());
    if (value.is_uint64()) return static_cast<double>(value.as_uint64());
    return value.as_double();
}

std::optional<QString> textOf(const boost::json::value* value) {
    if (!value || value->is_null()) return std::nullopt;
    if (value->is_string()) return QString::fromUtf8(value->as_string().data(), value->as_string().size());
    if (value->is_bool()) return value->as_bool() ? QStringLiteral("true") : QStringLiteral("false");
    if (isNumber(*value)) return cssNumber(toDouble(*value));
    return std::nullopt;
}

// Strict base64 (standard alphabet, padding optional, nothing after it). Pictures are most
// of a document's bytes, so this is a table-driven loop rather than a general decoder.
std::optional<QByteArray> decodeBase64(const QByteArray& text) {
    // Maps each byte to its 6-bit value, or to -1 when it is outside the alphabet. Whitespace and
    // '=' are outside too, so callers must strip blanks first. It is built once, on first use.
    static const auto table = [] {
        std::array<qint8, 256> t{};
        t.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<qint8>(i);
        return t;
    }();
    qsizetype length = text.size();
    qsizetype padding = 0;
    // At most two '=' are taken off. A third one stays in the text and is refused by the table as
    // an invalid character.
    while (length > 0 && padding < 2 && text[length - 1] == '=') {
        --length;
        ++padding;
    }
    // One character left over holds only 6 bits, too few for a byte. When padding is present the
    // whole must come to a multiple of four: "TQ==" and the unpadded "TQ" pass, "TQ=" does not.
    if (length % 4 == 1 || (padding > 0 && (length + padding) % 4 != 0)) return std::nullopt;
    // The exact size of the result: 10 characters give 2 * 3 + 1 = 7 bytes. The memory may stay
    // uninitialized because each byte is written below unless the function gives up. Empty text
    // gives an empty array, not a failure.
    QByteArray out(length / 4 * 3 + (length % 4 == 3 ? 2 : length % 4 == 2 ? 1 : 0), Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(text.constData());
    auto* to = reinterpret_cast<unsigned char*>(out.data());
    qsizetype i = 0;
    for (; i + 4 <= length; i += 4) {
        const int a = table[in[i]], b = table[in[i + 1]], c = table[in[i + 2]], d = table[in[i + 3]];
        // -1 has its sign bit set, so the joined value is negative as soon as one of the four is
        // invalid. One test covers the whole group.
        if ((a | b | c | d) < 0) return std::nullopt;
        const quint32 v = (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6) | quint32(d);
        *to++ = static_cast<unsigned char>(v >> 16);
        *to++ = static_cast<unsigned char>(v >> 8);
        *to++ = static_cast<unsigned char>(v);
    }
    // The last two or three characters. For "TQ" the values are 19 and 16, and the first byte is
    // 19 * 4 + 16 / 16 = 77, the letter M. Bits beyond the last whole byte are ignored. A rest of
    // one cannot occur, as it was refused above.
    if (const qsizetype rest = length - i; rest >= 2) {
        const int a = table[in[i]], b = table[in[i + 1]], c = rest == 3 ? table[in[i + 2]] : 0;
        if ((a | b | c) < 0) return std::nullopt;
        const quint32 v = (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6);
        *to++ = static_cast<unsigned char>(v >> 16);
        if (rest == 3) *to++ = static_cast<unsigned char>(v >> 8);
    }
    return out;
}

// A picture ready for the package. `extension` is both the file's suffix and the second half of
// its content type "image/...", so it must be a word that fits both places. `decodeImage` only
// sets "png" or "jpeg".
struct DecodedImage {
    QByteArray bytes;
    QString extension;
    int width = 0;
    int height = 0;
};

// PNG and JPEG data are stored as received and only measured. The other types are decoded and
// written again as PNG, which keeps a single frame of an animated picture. Each failure is thrown
// as a FormatError and ends the whole build.
DecodedImage decodeImage(const QString& type, const QByteArray& encoded) {
    const QString unreadable = QStringLiteral("A picture in the document could not be read.");
    QByteArray bytes = encoded;
    // The reader works on this buffer, and the buffer on `bytes`, so both must outlive the reader.
    // The copy is there because QBuffer takes a pointer to a modifiable array.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, type.toLatin1());
    DecodedImage out;
    if (type == u"png" || type == u"jpeg") {
        // The header tells the size; the bytes go into the package as they are.
        QSize size = reader.size();
        // Without a usable size in the header the picture is decoded in full, just to measure it.
        if (!size.isValid() || size.isEmpty()) {
            const QImage image = reader.read();
            if (image.isNull()) throw FormatError(unreadable);
            size = image.size();
        }
        out.bytes = encoded;
        out.extension = type;
        out.width = size.width();
        out.height = size.height();
    } else {
        const QImage image = reader.read();
        if (image.isNull() || image.width() <= 0 || image.height() <= 0) throw FormatError(unreadable);
        QBuffer png(&out.bytes);
        png.open(QIODevice::WriteOnly);
        QImageWriter writer(&png, "png");
        if (!writer.write(image)) throw FormatError(unreadable);
        out.extension = QStringLiteral("png");
        out.width = image.width();
        out.height = image.height();
    }
    // `image` divides by the width and by a height derived from it, so both must be positive when
    // this returns.
    if (out.width <= 0 || out.height <= 0) throw FormatError(unreadable);
    return out;
}

}  // namespace

// ---- Conversions --------------------------------------------------------------------------

QString WordWriter::x(const QString& value) {
    // Makes text fit for XML, in element content and in attributes alike. The apostrophe needs no
    // escape because the writer puts its attributes in double quotes. Characters that XML 1.0 does
    // not allow are dropped, since a single one would make the whole part unreadable.
    QString out;
    out.reserve(value.size() + 16);
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = value.at(i).unicode();
        switch (c) {
            case u'&':
                out += QLatin1String("&amp;");
                continue;
            case u'<':
                out += QLatin1String("&lt;");
                continue;
            case u'>':
                out += QLatin1String("&gt;");
                continue;
            case u'"':
                out += QLatin1String("&quot;");
                continue;
            default:
                break;
        }
        if (QChar::isHighSurrogate(c)) {
            // A character beyond U+FFFF is two UTF-16 units. Both are copied here and the index
            // moves past the second, which would otherwise be taken for a lone surrogate in the
            // next round and dropped.
            if (i + 1 < n && QChar::isLowSurrogate(value.at(i + 1).unicode())) {
                out += value.at(i);
                out += value.at(i + 1);
                ++i;
            }
            continue;  // a lone surrogate has no XML form
        }
        if (QChar::isLowSurrogate(c)) continue;
        // Of the control characters, XML 1.0 allows only tab, line feed and carriage return.
        if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) continue;
        if (c == 0xFFFE || c == 0xFFFF) continue;
        out += QChar(c);
    }
    return out;
}

QString WordWriter::tag(const QString& name, const QString& value) {
    // The value is escaped because it can come from the document, such as a `colspan` or a
    // `text-align`. The name is not, so pass only fixed names.
    return QStringLiteral("<w:") + name + QStringLiteral(" w:val=\"") + x(value) + QStringLiteral("\"/>");
}

// Reads the inline `style` attribute into name and value pairs. Names are put in lower case,
// values keep theirs. A null or non-element node gives an empty list, so text nodes can be passed
// without a check, and parts without a colon are skipped.
WordWriter::Css WordWriter::css(const HtmlNode* element) {
    Css out;
    if (!element || !element->isElement()) return out;
    const QString style = element->attribute(u"style");
    for (const QString& part : style.split(u';')) {
        const qsizetype colon = part.indexOf(u':');
        if (colon < 0) continue;
        const QString name = part.left(colon).trimmed().toLower();
        const QString value = part.mid(colon + 1).trimmed();
        bool replaced = false;
        // A repeated name replaces the earlier value, as in CSS, so the last one wins. The block
        // quote case in `blocks` depends on this: it appends a second `margin-left` to the style
        // and expects that one to be read.
        for (auto& entry : out) {
            if (entry.first == name) {
                entry.second = value;
                replaced = true;
                break;
            }
        }
        if (!replaced) out.append({name, value});
    }
    return out;
}

// Nothing means that the property is not set, which differs from an empty value. Names must be
// asked for in lower case, as `css` stores them.
std::optional<QString> WordWriter::cssValue(const Css& css, const QString& name) {
    for (const auto& entry : css)
        if (entry.first == name) return entry.second;
    return std::nullopt;
}

// Keeps the digits, points and minus signs and drops the rest. The unit is removed, not converted:
// "12.5px" gives 12.5 and "50%" gives 50. Text without digits such as "auto", a malformed number
// such as "1.2.3" and a value too large for a double give the fallback.
double WordWriter::number(const std::optional<QString>& text, double fallback) {
    if (!text) return fallback;
    QString digits;
    digits.reserve(text->size());
    for (const QChar c : *text)
        if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'-') digits += c;
    if (digits.isEmpty()) return fallback;
    bool ok = false;
    // The C locale keeps '.' as the decimal point whatever the user's system is set to.
    const double value = QLocale::c().toDouble(digits, &ok);
    return ok && std::isfinite(value) ? value : fallback;
}

// A CSS length in points: "16px" gives 12, "25.4mm" gives 72. A bare number or "pt" is taken as
// points already. The fallback must be in points too. Callers multiply by 20 for twips or by 12700
// for EMU.
double WordWriter::points(const std::optional<QString>& text, double fallback) {
    if (!text) return fallback;
    const double n = number(text, fallback);
    if (text->endsWith(QLatin1String("px"))) return n * 0.75;
    if (text->endsWith(QLatin1String("mm"))) return n * 72 / 25.4;
    if (text->endsWith(QLatin1String("cm"))) return n * 72 / 2.54;
    if (text->endsWith(QLatin1String("in"))) return n * 72;
    return n;
}

// A CSS colour as six upper-case hex digits without '#', the form Word expects. Nothing is
// returned for an unknown name or a fully transparent colour, and the caller then leaves the
// property as it was inherited.
std::optional<QString> WordWriter::colour(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("^#([0-9a-f]{3}|[0-9a-f]{6})$"));
    static const QRegularExpression rgb(
        QStringLiteral("^rgba?\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*(?:,\\s*([^)]*?)\\s*)?\\)$"));
    const QString value = text.trimmed().toLower();
    if (const auto m = hex.match(value); m.hasMatch()) {
        // The short form doubles each digit: "#abc" becomes "AABBCC".
        QString digits = m.captured(1);
        if (digits.size() == 3)
            digits = QString(2, digits[0]) + QString(2, digits[1]) + QString(2, digits[2]);
        return digits.toUpper();
    }
    if (const auto m = rgb.match(value); m.hasMatch()) {
        // Only an alpha of exactly 0 counts. A partly transparent colour is written opaque:
        // "rgba(1, 2, 3, 0.5)" gives "010203". An alpha that is not a plain number, such as "50%",
        // is ignored.
        if (m.lastCapturedIndex() >= 4 && !m.captured(4).isEmpty()) {
            bool ok = false;
            const double alpha = QLocale::c().toDouble(m.captured(4), &ok);
            if (ok && alpha == 0) return std::nullopt;
        }
        QString out;
        for (int i = 1; i <= 3; ++i) {
            bool ok = false;
            qlonglong component = m.captured(i).toLongLong(&ok);
            if (!ok) component = 255;  // more digits than a number holds: beyond the top anyway
            component = std::clamp<qlonglong>(component, 0, 255);
            // Padded to two digits, so that 10 gives "0a" and the six digits stay in their places.
            out += QStringLiteral("%1").arg(component, 2, 16, QLatin1Char('0'));
        }
        return out.toUpper();
    }
    static const QList<QPair<QString, QString>> names = {{QStringLiteral("black"), QStringLiteral("000000")},
                                                         {QStringLiteral("white"), QStringLiteral("FFFFFF")},
                                                         {QStringLiteral("red"), QStringLiteral("FF0000")},
                                                         {QStringLiteral("blue"), QStringLiteral("0000FF")},
                                                         {QStringLiteral("green"), QStringLiteral("008000")},
                                                         {QStringLiteral("yellow"), QStringLiteral("FFFF00")},
                                                         {QStringLiteral("gray"), QStringLiteral("808080")},
                                                         {QStringLiteral("grey"), QStringLiteral("808080")}};
    for (const auto& [name, code] : names)
        if (value == name) return code;
    return std::nullopt;
}

// ---- One build --------------------------------------------------------------------------

WordWriter::WordWriter(boost::json::object settings) : settings_(std::move(settings)) {
    // Settings are checked here, so a wrong one fails the build before a page is parsed.
    // `contentWidth_` is the room between the side margins in EMU, and tables and pictures are
    // measured against it. For A4 portrait with the default margins it is (210 - 25 - 25) * 36000
    // = 5760000.
    const bool letter = textOf(settings_.if_contains("size")) == QStringLiteral("Letter");
    const bool landscape = textOf(settings_.if_contains("orientation")) == QStringLiteral("Landscape");
    // Paper widths in millimetres, where landscape takes the long side. They must agree with the
    // page sizes in twips that `build` writes.
    const double paperWidth = landscape ? (letter ? 279.4 : 297.0) : (letter ? 215.9 : 210.0);
    const double width = (paperWidth - setting("left", 25, true) - setting("right", 25, true)) * kEmuPerMm;
    // Margins wider than the paper leave no room; one EMU keeps every ratio finite.
    contentWidth_ = std::max(width, 1.0);
    // The results of these three calls are not used. They are made because they throw when a value
    // is present but not valid, before any conversion has begun.
    setting("before", 0, true);
    setting("after", 8, true);
    columns();
}

double WordWriter::setting(const char* key, double fallback, bool mustBeNumber) const {
    const boost::json::value* value = settings_.if_contains(key);
    // A missing key and an explicit null are the same: both give the fallback and never an error,
    // even where a number is demanded.
    if (!value || value->is_null()) return fallback;
    // The strict form refuses the string "25", the lenient one below reads it as 25. Where no
    // number can be read, the lenient form gives the fallback. Margins at the top and bottom and
    // the font size are lenient, the side margins, spacing and columns strict.
    if (mustBeNumber) {
        if (!isNumber(*value))
            throw FormatError(
                QStringLiteral("The page setting \"%1\" must be a number.").arg(QLatin1String(key)));
        return toDouble(*value);
    }
    return number(textOf(value), fallback);
}

int WordWriter::columns() const {
    // A fraction such as 2.5 is an error, but a whole number out of range is moved into it: 0 and
    // -3 give 1, 5000 gives 1000. The clamp comes before the cast, because casting a double too
    // large for an int is undefined.
    const double value = setting("columns", 1, true);
    if (value != std::floor(value))
        throw FormatError(QStringLiteral("The page setting \"columns\" must be a whole number."));
    // No columns at all would leave nothing to write in.
    return static_cast<int>(std::clamp(value, 1.0, 1000.0));
}

// Parts are collected in memory and stored in the order they were added. `image` appends its files
// to the same list while the body is converted, so pictures come before document.xml.
void WordWriter::file(const QString& name, const QString& text) { archive_.append({name, text.toUtf8()}); }

QByteArray WordWriter::build(const QStringList& pages) {
    // The body has to be converted before the rest. While it runs, `image` and `runs` fill the
    // relationships, picture files and extensions that the relationship and content type parts
    // below are made from.
    QString body;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // The break stands between pages only, in a paragraph of its own, so a single page gets
        // none.
        if (i > 0) body += QLatin1String("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>");
        const auto root = parseHtmlFragment(stash(pages[i]));
        // Without pictures set aside there is nothing to put back, and the walk through the tree
        // is spared.
        if (!stashed_.isEmpty()) unstashTree(root.get());
        body += blocks(root->childNodes());
        // Only now, because `image` reads the pictures during `blocks`. It must happen before the
        // next page, whose tokens are numbered from 0 again.
        stashed_.clear();
    }

    const bool letter = textOf(settings_.if_contains("size")) == QStringLiteral("Letter");
    const bool landscape = textOf(settings_.if_contains("orientation")) == QStringLiteral("Landscape");
    // Twips, 1440 to the inch. A4 is 210 mm * 1440 / 25.4 = 11906 wide, and Letter is 8.5 in *
    // 1440 = 12240. Landscape swaps the two sides.
    int paperW = letter ? 12240 : 11906;
    int paperH = letter ? 15840 : 16838;
    if (landscape) std::swap(paperW, paperH);
    // Millimetres to twips, with 25 mm (1417 twips) as the default. The left and right margins are
    // read strictly, as in the constructor, so that both use the same value.
    const auto twips = [this](const char* key, bool mustBeNumber) {
        return num(setting(key, 25, mustBeNumber) * 1440 / 25.4);
    };
    // The section properties must be the last element of the body. Their ids "header" and "footer"
    // are resolved through the relationships written further down, so both parts are written even
    // when their texts are empty.
    file(QStringLiteral("word/document.xml"),
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document") +
             kNamespaces + QStringLiteral("><w:body>") + body +
             QStringLiteral("<w:sectPr><w:headerReference w:type=\"default\" r:id=\"header\"/>"
                            "<w:footerReference w:type=\"default\" r:id=\"footer\"/><w:pgSz w:w=\"") +
             QString::number(paperW) + QStringLiteral("\" w:h=\"") + QString::number(paperH) +
             QStringLiteral("\"") + (landscape ? QStringLiteral(" w:orient=\"landscape\"") : QString()) +
             QStringLiteral("/><w:pgMar w:top=\"") + twips("top", false) + QStringLiteral("\" w:right=\"") +
             twips("right", true) + QStringLiteral("\" w:bottom=\"") + twips("bottom", false) +
             QStringLiteral("\" w:left=\"") + twips("left", true) +
             QStringLiteral("\" w:header=\"300\" w:footer=\"300\" w:gutter=\"0\"/><w:cols w:num=\"") +
             QString::number(columns()) +
             QStringLiteral("\" w:space=\"567\"/></w:sectPr></w:body></w:document>"));

    // The line under the header is drawn only when there is visible text. Blank text leaves an
    // empty paragraph without a border.
    const QString header = textOf(settings_.if_contains("header")).value_or(QString());
    file(QStringLiteral("word/header.xml"),
         QStringLiteral("<w:hdr") + kNamespaces + QStringLiteral("><w:p><w:pPr>") +
             (header.trimmed().isEmpty()
                  ? QString()
                  : QStringLiteral(
                        "<w:pBdr><w:bottom w:val=\"single\" w:sz=\"3\" w:color=\"DDDAD3\"/></w:pBdr>")) +
             QStringLiteral(
                 "</w:pPr><w:r><w:rPr><w:sz w:val=\"18\"/><w:color w:val=\"77736C\"/></w:rPr><w:t>") +
             x(header) + QStringLiteral("</w:t></w:r></w:p></w:hdr>"));

    const QString footer = textOf(settings_.if_contains("footer")).value_or(QString());
    const boost::json::value* pageNumbers = settings_.if_contains("pageNumbers");
    // Page numbers are on unless the setting is the boolean false. A missing value, null or the
    // string "false" leaves them on.
    const bool withPageNumbers = !(pageNumbers && pageNumbers->is_bool() && !pageNumbers->as_bool());
    // The three blanks after the footer text part it from the page number. `xml:space="preserve"`
    // keeps them, as Word drops blanks at the end of a text otherwise.
    file(QStringLiteral("word/footer.xml"),
         QStringLiteral("<w:ftr") + kNamespaces +
             QStringLiteral(
                 "><w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:rPr><w:sz w:val=\"18\"/></w:rPr>"
                 "<w:t xml:space=\"preserve\">") +
             x(footer) + QStringLiteral("   </w:t></w:r>") +
             (withPageNumbers ? QStringLiteral("<w:fldSimple w:instr=\"PAGE\"/>") : QString()) +
             QStringLiteral("</w:p></w:ftr>"));

    const boost::json::value* fontValue = settings_.if_contains("font");
    // Only a string counts as a font name, any other value gives the default. The dereference is
    // sound because `textOf` gives a value for every string.
    const QString font = fontValue && fontValue->is_string() ? *textOf(fontValue) : QStringLiteral("Aptos");
    // Word counts font sizes in half-points, hence the doubling: 11 points are written as 22.
    QString styles = QStringLiteral("<w:styles") + kNamespaces +
                     QStringLiteral("><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"") + x(font) +
                     QStringLiteral("\" w:hAnsi=\"") + x(font) + QStringLiteral("\"/><w:sz w:val=\"") +
                     num(setting("fontSize", 11, false) * 2) +
                     QStringLiteral("\"/></w:rPr></w:rPrDefault></w:docDefaults>");
    // Half-points again: 22, 14 and 12 points.
    const int headingSizes[] = {44, 28, 24};
    // The ids Heading1 to Heading3 are the ones `paragraph` refers to for h1 to h3. Outline levels
    // count from 0, so heading 1 has level 0.
    for (int n = 1; n <= 3; ++n)
        styles += QStringLiteral(
                      "<w:style w:type=\"paragraph\" w:styleId=\"Heading%1\"><w:name w:val=\"heading %1\"/>"
                      "<w:pPr><w:keepNext/><w:outlineLvl w:val=\"%2\"/></w:pPr><w:rPr><w:b/>"
                      "<w:sz w:val=\"%3\"/></w:rPr></w:style>")
                      .arg(n)
                      .arg(n - 1)
                      .arg(headingSizes[n - 1]);
    file(QStringLiteral("word/styles.xml"), styles + QStringLiteral("</w:styles>"));

    QString numbering = QStringLiteral("<w:numbering") + kNamespaces + QStringLiteral(">");
    // List 1 has bullets and list 2 numbers, and `blocks` names them by these numbers. The "%1."
    // is Word's own placeholder for the item's number and must reach the file as it is. The pieces
    // below are therefore joined with `+`, since `arg` would replace it.
    const QPair<QString, QString> formats[] = {{QStringLiteral("bullet"), QStringLiteral("\u2022")},
                                               {QStringLiteral("decimal"), QStringLiteral("%1.")}};
    for (int n = 1; n <= 2; ++n)
        numbering += QStringLiteral("<w:abstractNum w:abstractNumId=\"") + QString::number(n) +
                     QStringLiteral("\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"") +
                     formats[n - 1].first + QStringLiteral("\"/><w:lvlText w:val=\"") +
                     formats[n - 1].second +
                     QStringLiteral(
                         "\"/><w:pPr><w:tabs><w:tab w:val=\"num\" w:pos=\"360\"/></w:tabs>"
                         "<w:ind w:left=\"360\" w:hanging=\"360\"/></w:pPr></w:lvl></w:abstractNum>"
                         "<w:num w:numId=\"") +
                     QString::number(n) + QStringLiteral("\"><w:abstractNumId w:val=\"") +
                     QString::number(n) + QStringLiteral("\"/></w:num>");
    file(QStringLiteral("word/numbering.xml"), numbering + QStringLiteral("</w:numbering>"));

    QString rels =
        QStringLiteral(
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
        relationships_.join(QString());
    // The fixed ids are plain part names, so they cannot collide with the "image1" and "link0"
    // kinds collected during the conversion. Targets are relative to the word folder.
    for (const char* part : {"styles", "numbering", "header", "footer"})
        rels += QStringLiteral("<Relationship Id=\"%1\" Type=\"%2%1\" Target=\"%1.xml\"/>")
                    .arg(QLatin1String(part), kRelationshipTypes);
    file(QStringLiteral("word/_rels/document.xml.rels"), rels + QStringLiteral("</Relationships>"));

    // The entry point of the package: a reader starts here to find the main document.
    file(QStringLiteral("_rels/.rels"),
         QStringLiteral(
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"document\" Type=\"") +
             kRelationshipTypes +
             QStringLiteral("officeDocument\" Target=\"word/document.xml\"/></Relationships>"));

    QString types = QStringLiteral(
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>");
    // Each extension may be declared only once, which `image` ensures when it fills the list.
    for (const QString& ext : imageExtensions_)
        types += QStringLiteral("<Default Extension=\"%1\" ContentType=\"image/%1\"/>").arg(ext);
    // The default for .xml says only that a part is XML. An override tells which role it plays,
    // and a main document without one is not recognised as a Word file.
    const QPair<const char*, const char*> overrides[] = {{"document", "document.main"},
                                                         {"styles", "styles"},
                                                         {"numbering", "numbering"},
                                                         {"header", "header"},
                                                         {"footer", "footer"}};
    for (const auto& [key, value] : overrides)
        types += QStringLiteral(
                     "<Override PartName=\"/word/%1.xml\" ContentType=\"application/"
                     "vnd.openxmlformats-officedocument.wordprocessingml.%2+xml\"/>")
                     .arg(QLatin1String(key), QLatin1String(value));
    file(QStringLiteral("[Content_Types].xml"), types + QStringLiteral("</Types>"));

    return zip(archive_);
}

QByteArray WordWriter::zip(const QList<QPair<QString, QByteArray>>& entries) {
    const QString failed = QStringLiteral("The Word document could not be assembled.");
    // The inner block ends before the return, so the archive and the buffer that write into
    // `bytes` are gone when it is handed out.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        QuaZip archive(&buffer);
        if (!archive.open(QuaZip::mdCreate)) throw FormatError(failed);
        // A fixed time stamp: the same document always gives the same bytes.
        const QDateTime stamp(QDate(1980, 1, 1), QTime(0, 0));
        for (const auto& [name, content] : entries) {
            QuaZipNewInfo info(name);
            // 1 January 1980 is the earliest date a zip entry can hold.
            info.dateTime = stamp;
            QuaZipFile entry(&archive);
            // A short write counts as a failure, just like an entry that could not be opened. No
            // partial package is returned.
            if (!entry.open(QIODevice::WriteOnly, info, nullptr, 0, kZipMethod) ||
                entry.write(content) != content.size())
                throw FormatError(failed);
            // An entry must be closed before the next one is opened. Errors from flushing the
            // compressed data show only now, so the check comes after the close.
            entry.close();
            if (entry.getZipError() != 0) throw FormatError(failed);
        }
        // Closing writes the zip's directory, without which the file cannot be read. The error
        // state is therefore looked at once more.
        archive.close();
        if (archive.getZipError() != 0) throw FormatError(failed);
    }
    return bytes;
}

// ---- Pictures set aside while parsing ---------------------------------------------------------

// Picture payloads are most of a page's bytes, and the parser would walk them character by
// character. They are set aside before parsing, each replaced by a token of two private-use
// characters around its number, and put back afterwards: everywhere at once, except in the
// sources of pictures, which `image` reads through `unstash`. The payload alphabet holds no
// character reference, so what is put back is exactly what the parser would have made of it.
namespace {
// The two token characters also stand, written out, in the pattern of `stashedPicture`. Change
// them together.
constexpr char16_t kStashOpen = 0xE000;
constexpr char16_t kStashClose = 0xE001;
}  // namespace

QString WordWriter::stash(const QString& page) {
    // Only the payload, group 2, is replaced. The prefix stays in the page, so a source reads
    // "data:image/png;base64," followed by the token. Sources written in another way, such as in
    // single quotes, stay in the text and take the slower path in `image`.
    static const QRegularExpression source(
        QStringLiteral("src=\"data:image/(png|jpeg|gif|webp);base64,([A-Za-z0-9+/=\\s]+)\""));
    // The page is then parsed with its pictures in place. The list stays empty, which switches off
    // the later steps that look for tokens.
    if (page.contains(QChar(kStashOpen))) return page;  // tokens would be ambiguous
    QString out;
    qsizetype from = 0;
    for (auto it = source.globalMatch(page); it.hasNext();) {
        const auto match = it.next();
        out += QStringView(page).mid(from, match.capturedStart(2) - from);
        // The number is the picture's index in the list. It relies on the list being empty when a
        // page starts, so that the first token of each page is 0.
        out += QChar(kStashOpen) + QString::number(stashed_.size()) + QChar(kStashClose);
        stashed_.append({match.captured(1), match.capturedView(2).toLatin1()});
        from = match.capturedEnd(2);
    }
    if (stashed_.isEmpty()) return page;
    out += QStringView(page).mid(from);
    return out;
}

// Replaces each token by its payload and copies everything else. A token with an unreadable or
// unknown number is kept as it stands, and after an opening character without a closing one the
// rest is copied unchanged.
QString WordWriter::unstash(const QString& text) const {
    if (stashed_.isEmpty() || !text.contains(QChar(kStashOpen))) return text;
    QString out;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(QChar(kStashOpen), from);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QChar(kStashClose), open);
        if (close < 0) break;
        bool ok = false;
        const qsizetype index = QStringView(text).mid(open + 1, close - open - 1).toLongLong(&ok);
        out += QStringView(text).mid(from, open - from);
        if (ok && index >= 0 && index < stashed_.size())
            out += QString::fromLatin1(stashed_[index].second);
        else
            out += QStringView(text).mid(open, close + 1 - open);
        from = close + 1;
    }
    out += QStringView(text).mid(from);
    return out;
}

// Spares `image` from expanding the payload into a UTF-16 string only to turn it back into bytes.
// When it returns nothing, the caller goes through `unstash` instead.
std::optional<QPair<QString, QByteArray>> WordWriter::stashedPicture(const QString& src) const {
    // A source the parser left as it was set aside: the prefix and one token, nothing more.
    static const QRegularExpression token(
        QStringLiteral("^data:image/(png|jpeg|gif|webp);base64,\uE000(\\d+)\uE001$"));
    if (stashed_.isEmpty()) return std::nullopt;
    const auto match = token.match(src);
    if (!match.hasMatch()) return std::nullopt;
    bool ok = false;
    const qsizetype index = match.capturedView(2).toLongLong(&ok);
    // The type in the source must also match the stored one. A number too long to convert fails
    // the first test.
    if (!ok || index < 0 || index >= stashed_.size() || stashed_[index].first != match.capturedView(1))
        return std::nullopt;
    return stashed_[index];
}

void WordWriter::unstashTree(HtmlNode* node) {
    // The pattern of a picture source can also occur inside a comment or a text, so tokens have to
    // be put back there as well.
    if (node->kind == HtmlNode::Kind::Text || node->kind == HtmlNode::Kind::Comment)
        node->text = unstash(node->text);
    const bool picture = node->isElement(u"img");
    // The source of a picture keeps its token, as `image` looks the payload up by number. It is
    // the only place where one may remain after this walk.
    for (auto& attribute : node->attributes)
        if (!(picture && attribute.first == u"src")) attribute.second = unstash(attribute.second);
    for (auto& child : node->children) unstashTree(child.get());
}

// ---- Blocks ------------------------------------------------------------------------------

QString WordWriter::blocks(const QList<HtmlNode*>& nodes) {
    // Turns sibling nodes into paragraphs and tables and calls itself for containers. The result
    // may be empty, a case that `table` has to handle for its cells.
    QString out;
    for (HtmlNode* node : nodes) {
        if (node->kind == HtmlNode::Kind::Text) {
            // Blank text between blocks is only the layout of the HTML source. Turned into
            // paragraphs it would add empty lines to the document.
            if (node->text.trimmed().isEmpty()) continue;
            out += paragraph(node);
            continue;
        }
        if (!node->isElement()) {
            out += paragraph(node);
            continue;
        }
        // Leaves nothing in the output. The page breaks in the document are the ones `build` puts
        // between the entries of its page list.
        if (node->hasClass(u"break")) continue;
        const QString& name = node->tag;
        if (name == u"table") {
            out += table(node);
        } else if (name == u"blockquote") {
            // The quote's indent is handed down to its child elements as 40 more pixels. A child
            // at 20px gets "margin-left:60px", which `paragraph` turns into 60 * 15 = 900 twips.
            // This changes the tree, so converting the same nodes twice would indent them twice.
            for (HtmlNode* child : node->childElements()) {
                const double margin = number(cssValue(css(child), QStringLiteral("margin-left")), 0) + 40;
                child->setAttribute(QStringLiteral("style"), child->attribute(u"style") +
                                                                 QStringLiteral(";margin-left:") +
                                                                 cssNumber(margin) + QStringLiteral("px"));
            }
            out += blocks(node->childNodes());
        } else if (name == u"ul" || name == u"ol") {
            // The numbers 1 and 2 are the bullet and decimal lists defined in the numbering part.
            const QString extra = QStringLiteral("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"") +
                                  (name == u"ul" ? QStringLiteral("1") : QStringLiteral("2")) +
                                  QStringLiteral("\"/></w:numPr>");
            // Each child element becomes one paragraph with the list mark. Text directly inside
            // the list, outside of an item, is not written.
            for (HtmlNode* item : node->childElements()) out += paragraph(item, extra);
        } else if (name == u"div" &&
                   std::any_of(node->children.begin(), node->children.end(), [](const auto& c) {
                       return c->isElement() && isAnyOf(c->tag, {u"p", u"div", u"table"});
                   })) {
            // A div that holds blocks is only a wrapper and is opened up. One with nothing but
            // inline content is itself the paragraph and is handled below.
            out += blocks(node->childNodes());
        } else {
            out += paragraph(node);
        }
    }
    return out;
}

QString WordWriter::table(HtmlNode* tableNode) {
    const Css tableCss = css(tableNode);
    const double cw = contentWidth_;

    // The descendants include the rows of tables nested in cells. A row inside a section such as
    // tbody is taken only when that section belongs to this very table.
    QList<HtmlNode*> rows;
    for (HtmlNode* tr : tableNode->descendants(u"tr")) {
        HtmlNode* parent = tr->parentElement();
        if (!parent) continue;
        if (parent->tag == u"table" || parent->parentElement() == tableNode) rows.append(tr);
    }
    // `value` gives null when there are no rows, and the table then counts as having one column.
    HtmlNode* firstRow = rows.value(0);
    const QList<HtmlNode*> firstCells = firstRow ? firstRow->childElements() : QList<HtmlNode*>{};
    const qsizetype columnCount = firstRow ? firstCells.size() : 1;

    // The table's width in EMU, the full content width unless the style says otherwise. "50%"
    // gives half of it, and "300px" gives 225 points * 12700 = 2857500.
    double width = cw;
    if (const auto w = cssValue(tableCss, QStringLiteral("width"))) {
        if (w->endsWith(u'%'))
            width = cw * number(w, 100) / 100;
        else
            width = points(w, cw / 12700) * 12700;
    }
    // Wider tables are cut to the page. The lower bound keeps a width of zero or less out of the
    // markup.
    width = std::clamp(width, 1.0, std::max(1.0, cw));

    // Column widths come from the first row alone and count only in relation to each other. A cell
    // without a width gets an equal share, 33.3 for three columns, and a negative width counts as
    // 0.
    QList<double> weights;
    for (HtmlNode* cell : firstCells)
        weights.append(std::max(0.0, number(cssValue(css(cell), QStringLiteral("width")),
                                            100.0 / static_cast<double>(columnCount))));
    // A first row without cells gives one full-width column.
    if (weights.isEmpty()) weights.append(100);
    double total = 0;
    for (double w : weights) total += w;
    // Widths that add up to nothing would divide by zero: the columns share equally.
    if (total <= 0) {
        for (double& w : weights) w = 1;
        total = static_cast<double>(weights.size());
    }

    // An automatic left margin pushes the table to the right. With both margins automatic it is
    // centred.
    QString jc = QStringLiteral("left");
    if (cssValue(tableCss, QStringLiteral("margin-left")) == QStringLiteral("auto"))
        jc = cssValue(tableCss, QStringLiteral("margin-right")) == QStringLiteral("auto")
                 ? QStringLiteral("center")
                 : QStringLiteral("right");

    // Word gives this kind of percentage in fiftieths, so 5000 is the full width and a half-width
    // table gets 2500. The fixed layout keeps the columns at the widths given here instead of
    // fitting them to their content.
    QString out = QStringLiteral("<w:tbl><w:tblPr>") + tag(QStringLiteral("jc"), jc) +
                  QStringLiteral("<w:tblW w:w=\"") + num(width / cw * 5000) +
                  QStringLiteral("\" w:type=\"pct\"/><w:tblLayout w:type=\"fixed\"/><w:tblBorders>");
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        out +=
            QStringLiteral("<w:%1 w:val=\"single\" w:sz=\"4\" w:color=\"B5B1AA\"/>").arg(QLatin1String(side));
    out += QStringLiteral(
        "</w:tblBorders><w:tblCellMar><w:top w:w=\"90\" w:type=\"dxa\"/><w:left w:w=\"100\" w:type=\"dxa\"/>"
        "<w:bottom w:w=\"90\" w:type=\"dxa\"/><w:right w:w=\"100\" "
        "w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tblGrid>");
    // Grid columns are in twips. With 5760000 EMU, weights of 30 and 70 give 5760000 / 635 * 0.3 =
    // 2721 and 6350.
    for (double w : weights)
        out += QStringLiteral("<w:gridCol w:w=\"") + num(width / kEmuPerTwip * w / total) +
               QStringLiteral("\"/>");
    out += QStringLiteral("</w:tblGrid>");

    for (HtmlNode* row : rows) {
        out += QStringLiteral("<w:tr>");
        // Points times 20 are twips: "40px" is 30 points, written as 600. With "atLeast" the row
        // still grows when its content needs more.
        if (const auto height = cssValue(css(row), QStringLiteral("height")))
            out += QStringLiteral("<w:trPr><w:trHeight w:val=\"") + num(points(height, 0) * 20) +
                   QStringLiteral("\" w:hRule=\"atLeast\"/></w:trPr>");
        const QList<HtmlNode*> cells = row->childElements();
        for (qsizetype i = 0; i < cells.size(); ++i) {
            HtmlNode* cell = cells[i];
            const Css cellCss = css(cell);
            // A later row may have more cells than the first. The extra ones take the last
            // column's weight, which exists because the list is never empty here.
            const double weight = weights[std::min(i, weights.size() - 1)];
            out += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"") + num(weight * 5000 / total) +
                   QStringLiteral("\" w:type=\"pct\"/>");
            if (cell->hasAttribute(u"colspan"))
                out += tag(QStringLiteral("gridSpan"), cell->attribute(u"colspan"));
            if (cell->tag == u"th") out += QStringLiteral("<w:shd w:fill=\"F2F0EB\"/>");
            const auto align = cssValue(cellCss, QStringLiteral("vertical-align"));
            out +=
                tag(QStringLiteral("vAlign"), align == QStringLiteral("middle")   ? QStringLiteral("center")
                                              : align == QStringLiteral("bottom") ? QStringLiteral("bottom")
                                                                                  : QStringLiteral("top"));
            out += QStringLiteral("<w:tcMar>");
            for (const char* side : {"top", "left", "bottom", "right"}) {
                // The side's own padding comes before the general one, and 6 points (120 twips)
                // apply when neither is set.
                auto padding = cssValue(cellCss, QStringLiteral("padding-") + QLatin1String(side));
                if (!padding) padding = cssValue(cellCss, QStringLiteral("padding"));
                out += QStringLiteral("<w:%1 w:w=\"%2\" w:type=\"dxa\"/>")
                           .arg(QLatin1String(side), num(points(padding, 6) * 20));
            }
            out += QStringLiteral("</w:tcMar></w:tcPr>");

            // A cell with block children is converted like a page. Otherwise the cell itself
            // serves as the paragraph, so its alignment and the bold type of a `th` take effect.
            const QList<HtmlNode*> children = cell->childElements();
            const bool hasBlocks = std::any_of(children.begin(), children.end(), [](HtmlNode* c) {
                return isAnyOf(c->tag, {u"p", u"div", u"ul", u"ol", u"table"});
            });
            QString content;
            if (hasBlocks) {
                content = blocks(cell->childNodes());
                if (children.last()->tag == u"table") content += QStringLiteral("<w:p/>");
            } else {
                content = paragraph(cell);
            }
            // A cell must end in a paragraph, even when its blocks gave nothing.
            if (content.isEmpty()) content = QStringLiteral("<w:p/>");
            out += content + QStringLiteral("</w:tc>");
        }
        out += QStringLiteral("</w:tr>");
    }
    // The empty paragraph parts the table from a following one, as Word joins tables that touch.
    // It also gives a cell that ends in a nested table its closing paragraph.
    return out + QStringLiteral("</w:tbl><w:p/>");
}

QString WordWriter::paragraph(HtmlNode* node, const QString& extra) {
    // The node may be a text node too. Its style is then empty and its name blank, so the plain
    // paragraph defaults below apply.
    const Css style = css(node);
    const QString name = node->isElement() ? node->tag : QString();
    const bool heading = name == u"h1" || name == u"h2" || name == u"h3";

    // The paragraph's own `text-align` comes first. Without one, the alignment stored on its first
    // picture decides, since an inline picture is placed by the paragraph around it.
    std::optional<QString> align = cssValue(style, QStringLiteral("text-align"));
    if (!align && node->isElement()) {
        HtmlNode* img = name == u"img" ? node : node->firstDescendant(u"img");
        if (img && img->hasAttribute(u"data-align")) {
            QString value = img->attribute(u"data-align").toLower();
            if (value == u"centre") value = QStringLiteral("center");
            align = value;
        }
    }

    // The indent in twips: a point has 20, and any other value is read as pixels with 15 each, so
    // "40px" gives 600.
    const auto marginLeft = cssValue(style, QStringLiteral("margin-left"));
    const double indent =
        number(marginLeft, 0) * (marginLeft && marginLeft->endsWith(QLatin1String("pt")) ? 20 : 15);

    // Spacing in points. An explicit margin wins over the heading's fixed value, and that over the
    // document's setting. The settings were checked in the constructor.
    const double before = points(cssValue(style, QStringLiteral("margin-top")),
                                 name == u"h1"                    ? 0
                                 : name == u"h2" || name == u"h3" ? 14
                                                                  : setting("before", 0, true));
    const double after =
        points(cssValue(style, QStringLiteral("margin-bottom")), name == u"td" || name == u"th" ? 0
                                                                 : name == u"h1"                ? 14
                                                                                 : setting("after", 8, true));

    static const QRegularExpression relative(QStringLiteral("^[\\d.]+%?$"));
    const auto lineHeight = cssValue(style, QStringLiteral("line-height"));
    QString line;
    QString rule;
    // A factor or percentage is written in 240ths of a line: "1.5" and "150%" both give 360. When
    // it is missing or "normal", `number` falls back to 1.2 for headings (288) and 1.4 for other
    // text (336).
    if (!lineHeight || *lineHeight == u"normal" || relative.match(*lineHeight).hasMatch()) {
        rule = QStringLiteral("auto");
        const double divisor = lineHeight && lineHeight->endsWith(u'%') ? 100 : 1;
        line = num(number(lineHeight, heading ? 1.2 : 1.4) / divisor * 240);
    } else {
        // A length fixes the line height in twips: "20px" is 15 points and gives 300.
        rule = QStringLiteral("exact");
        line = num(points(lineHeight, 15.4) * 20);
    }

    QString out = QStringLiteral("<w:p><w:pPr>");
    // "h2" gives "Heading2", one of the style ids defined in the styles part.
    if (heading) out += tag(QStringLiteral("pStyle"), QStringLiteral("Heading") + name.right(1));
    // Word calls justified text "both". Other values pass through unchanged.
    if (align) out += tag(QStringLiteral("jc"), *align == u"justify" ? QStringLiteral("both") : *align);
    out += QStringLiteral("<w:spacing w:before=\"") + num(before * 20) + QStringLiteral("\" w:after=\"") +
           num(after * 20) + QStringLiteral("\" w:line=\"") + line + QStringLiteral("\" w:lineRule=\"") +
           rule + QStringLiteral("\"/>");
    // Zero and negative indents are left out. For a list item without a margin this lets the
    // indent of the list definition apply.
    if (whole(indent) > 0) out += QStringLiteral("<w:ind w:left=\"") + num(indent) + QStringLiteral("\"/>");
    out += extra + QStringLiteral("</w:pPr>") + runs(node) + QStringLiteral("</w:p>");
    return out;
}

// ---- Runs --------------------------------------------------------------------------------

namespace {
// Each property is kept once, under its key. A nested element replaces the value it inherited, so
// a red span inside blue text does not end up with two colour elements in one run.
void setProperty(WordWriter::RunProperties& properties, const QString& key, const QString& xml) {
    for (auto& entry : properties) {
        if (entry.first == key) {
            entry.second = xml;
            return;
        }
    }
    properties.append({key, xml});
}
}  // namespace

// Walks down the inline content with the formatting collected so far. Word has no nested
// formatting, so each text node becomes a run of its own that carries the complete set.
QString WordWriter::runs(HtmlNode* node, const RunProperties& inherited) {
    if (node->kind == HtmlNode::Kind::Text) {
        QString properties;
        for (const auto& entry : inherited) properties += entry.second;
        QString text = node->text;
        // The zero-width space is invisible in the editor and has no place in the exported text.
        text.remove(QChar(0x200B));
        // A tab typed in the editor is a tab stop in the document, not a blank in its text.
        QString content;
        const QStringList pieces = text.split(u'\t');
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0) content += QStringLiteral("<w:tab/>");
            // Empty pieces around tabs are skipped. A text without any tab is written even when it
            // is empty, so the run always has some content.
            if (!pieces[i].isEmpty() || pieces.size() == 1)
                content +=
                    QStringLiteral("<w:t xml:space=\"preserve\">") + x(pieces[i]) + QStringLiteral("</w:t>");
        }
        return QStringLiteral("<w:r><w:rPr>") + properties + QStringLiteral("</w:rPr>") + content +
               QStringLiteral("</w:r>");
    }
    // Comments produce nothing.
    if (!node->isElement()) return {};
    const QString& name = node->tag;
    if (name == u"br") return QStringLiteral("<w:r><w:br/></w:r>");
    if (name == u"img") return image(node);

    // A copy, so that what this element adds reaches its children but not its siblings.
    RunProperties properties = inherited;
    const Css style = css(node);
    auto colourText = cssValue(style, QStringLiteral("color"));
    // The older `color` attribute counts only when the style sets no colour.
    if (!colourText && node->hasAttribute(u"color")) colourText = node->attribute(u"color");
    if (colourText)
        if (const auto c = colour(*colourText))
            setProperty(properties, QStringLiteral("color"), tag(QStringLiteral("color"), *c));
    auto background = cssValue(style, QStringLiteral("background-color"));
    if (!background) background = cssValue(style, QStringLiteral("background"));
    if (background)
        if (const auto c = colour(*background))
            setProperty(properties, QStringLiteral("shading"),
                        QStringLiteral("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"") + *c +
                            QStringLiteral("\"/>"));
    const auto weight = cssValue(style, QStringLiteral("font-weight"));
    // Besides "bold", numeric weights from 600 count. A missing weight reads as 0.
    if (isAnyOf(name, {u"b", u"strong", u"th"}) || weight == QStringLiteral("bold") ||
        number(weight, 0) >= 600)
        setProperty(properties, QStringLiteral("b"), QStringLiteral("<w:b/>"));
    if (name == u"i" || name == u"em" ||
        cssValue(style, QStringLiteral("font-style")) == QStringLiteral("italic"))
        setProperty(properties, QStringLiteral("i"), QStringLiteral("<w:i/>"));
    const auto decoration = cssValue(style, QStringLiteral("text-decoration"));
    // The value can hold more than one word, as in "underline dotted", so it is searched rather
    // than compared.
    if (name == u"u" || (decoration && decoration->contains(QLatin1String("underline"))))
        setProperty(properties, QStringLiteral("u"), tag(QStringLiteral("u"), QStringLiteral("single")));
    if (name == u"s") setProperty(properties, QStringLiteral("s"), QStringLiteral("<w:strike/>"));
    // Half-points: a pixel is 0.75 points, so pixels count 1.5 and other values 2. "16px" gives 24
    // and "11pt" gives 22.
    if (const auto size = cssValue(style, QStringLiteral("font-size")))
        setProperty(properties, QStringLiteral("size"),
                    tag(QStringLiteral("sz"),
                        num(number(size, 11) * (size->endsWith(QLatin1String("px")) ? 1.5 : 2))));
    if (auto family = cssValue(style, QStringLiteral("font-family"))) {
        // Word takes one font, not a list of alternatives, so only the first name is used, without
        // its quotes.
        const QString first = family->remove(u'"').section(u',', 0, 0);
        setProperty(properties, QStringLiteral("font"),
                    QStringLiteral("<w:rFonts w:ascii=\"") + x(first) + QStringLiteral("\" w:hAnsi=\"") +
                        x(first) + QStringLiteral("\"/>"));
    }

    QString link;
    // Covers http and https. For other addresses, such as anchors within the page, only the
    // content is written, without a link.
    if (name == u"a" && node->attribute(u"href").startsWith(QLatin1String("http"))) {
        // The id and its entry are made before the children are converted, because a picture
        // inside the link adds to the same list. The list only grows, so no number is given twice.
        link = QStringLiteral("link") + QString::number(relationships_.size());
        relationships_.append(QStringLiteral("<Relationship Id=\"") + link + QStringLiteral("\" Type=\"") +
                              kRelationshipTypes + QStringLiteral("hyperlink\" Target=\"") +
                              x(node->attribute(u"href")) + QStringLiteral("\" TargetMode=\"External\"/>"));
    }
    QString content;
    for (const auto& child : node->children) content += runs(child.get(), properties);
    if (link.isEmpty()) return content;
    return QStringLiteral("<w:hyperlink r:id=\"") + link + QStringLiteral("\">") + content +
           QStringLiteral("</w:hyperlink>");
}

QString WordWriter::image(HtmlNode* img) {
    static const QRegularExpression source(QStringLiteral("^data:image/(png|jpeg|gif|webp);base64,(.+)$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    // Converts one picture and registers it in three places: its file in the archive, its
    // extension for the content types and its relationship. All three must be done for the
    // reference in the returned markup to resolve.
    const QString src = img->attribute(u"src");
    QString type;
    QByteArray payload;
    if (const auto stashed = stashedPicture(src)) {
        type = stashed->first;
        payload = stashed->second;
    } else {
        const auto match = source.match(unstash(src));
        // A source that is not embedded data, such as a web address, is left out without an error.
        // Only embedded data that cannot be read fails the build.
        if (!match.hasMatch()) return {};
        type = match.captured(1);
        payload = match.capturedView(2).toLatin1();
    }
    // Line breaks and blanks are allowed inside the data of a source, but `decodeBase64` refuses
    // them.
    payload.erase(
        std::remove_if(payload.begin(), payload.end(),
                       [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f'; }),
        payload.end());
    const std::optional<QByteArray> decoded = decodeBase64(payload);
    if (!decoded) throw FormatError(QStringLiteral("A picture in the document is not valid base64."));
    const DecodedImage picture = decodeImage(type, *decoded);

    // Counts across all pages of the build. The same number goes into the file name, the
    // relationship id and the drawing's id, which ties them together.
    const int n = ++imageCount_;
    const QString fileName = QStringLiteral("image%1.%2").arg(n).arg(picture.extension);
    archive_.append({QStringLiteral("word/media/") + fileName, picture.bytes});
    if (!imageExtensions_.contains(picture.extension)) imageExtensions_.append(picture.extension);
    relationships_.append(
        QStringLiteral("<Relationship Id=\"image%1\" Type=\"%2image\" Target=\"media/%3\"/>")
            .arg(n)
            .arg(kRelationshipTypes, fileName));

    const Css style = css(img);
    // In a layout with several columns a picture must fit one of them. Two columns on A4 leave
    // (5760000 - 360000) / 2 = 2700000 EMU each.
    const double columnCount = columns();
    // A column narrower than the gap still holds a picture one pixel wide.
    const double columnWidth =
        std::max(kEmuPerPixel, (contentWidth_ - (columnCount - 1) * kColumnGapEmu) / columnCount);
    // The width is in pixels, the picture's own when the style gives none. The test is written to
    // catch zero and negative widths too, which would break the division by `h` below.
    double w = number(cssValue(style, QStringLiteral("width")), picture.width);
    if (!(w > 0)) w = picture.width;
    // The height is already in EMU here, while `w` is still in pixels. It follows from the
    // picture's proportions, so a height in the style has no effect.
    const double h = w * picture.height / picture.width * kEmuPerPixel;
    double maxHeight = number(cssValue(style, QStringLiteral("max-height")), 900);
    if (!(maxHeight > 0)) maxHeight = 900;
    // The factor is at most 1, so a picture is shrunk to fit but never enlarged here. One of 800
    // by 600 pixels is 7620000 EMU wide, so a column of 5760000 scales it by 0.756 to 5760000 by
    // 4320000.
    const double scale = std::min({1.0, columnWidth / (w * kEmuPerPixel), maxHeight * kEmuPerPixel / h});
    // A very flat or narrow picture could round to 0, so one EMU is the least.
    const QString cx = QString::number(std::max<qint64>(1, whole(w * kEmuPerPixel * scale)));
    const QString cy = QString::number(std::max<qint64>(1, whole(h * scale)));
    const QString id = QString::number(n);

    // The size appears twice, as the room taken in the line and as the size of the shape, and both
    // must agree. "image" and the number is the relationship id registered above.
    return QStringLiteral(
               "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent "
               "cx=\"") +
           cx + QStringLiteral("\" cy=\"") + cy + QStringLiteral("\"/><wp:docPr id=\"") + id +
           QStringLiteral("\" name=\"Image ") + id + QStringLiteral("\" descr=\"") +
           x(img->attribute(u"alt")) + QStringLiteral("\"/><a:graphic><a:graphicData uri=\"") +
           kPictureNamespace + QStringLiteral("\"><pic:pic><pic:nvPicPr><pic:cNvPr id=\"") + id +
           QStringLiteral("\" name=\"") + fileName +
           QStringLiteral("\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"image") + id +
           QStringLiteral(
               "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" "
               "y=\"0\"/>"
               "<a:ext cx=\"") +
           cx + QStringLiteral("\" cy=\"") + cy +
           QStringLiteral(
               "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
               "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>");
}

// ---- Entry points ------------------------------------------------------------------------

QByteArray buildWordDocumentNow(const boost::json::object& data, const QStringList& pages) {
    // Missing or null settings leave the map empty, so the defaults apply throughout. Anything
    // else that is not a map is an error.
    boost::json::object settings;
    if (const boost::json::value* value = data.if_contains("settings"); value && !value->is_null()) {
        if (!value->is_object()) throw FormatError(QStringLiteral("The page settings are not valid."));
        settings = value->as_object();
    }
    QStringList list = pages;
    // The document's own HTML serves as a single page when no pages were given. Without that too,
    // one empty page is built, which still gives a complete package.
    if (list.isEmpty()) {
        const boost::json::value* html = data.if_contains("html");
        list.append(html && html->is_string()
                        ? QString::fromUtf8(html->as_string().data(), html->as_string().size())
                        : QString());
    }
    // One writer serves one build: its archive, relationships and picture count grow as it works
    // and are not reset.
    WordWriter writer(std::move(settings));
    return writer.build(list);
}
