/*
 * Turns a title, lightly marked-up text and layout options into one HTML document with print
 * styles, to be saved under a `.doc` name. `buildWordDocument` writes the styles and the opening
 * from the options, then hands the text to `wordExportBody`, which walks it page by page and line
 * by line. Table rows collect there until another kind of line or the page's end flushes them;
 * other text passes through `wordExportInline`, which escapes before it adds tags. Pictures come
 * through a reader callback, and `readEmbeddableImage` returns a checked file in the form such a
 * callback yields.
 */
#include "documents/word_export.h"
#include "records/white_space.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QtEndian>

namespace {

// Any other preset, Modern included, takes the last colour, so the result can go into the style
// sheet without a check for an empty text.
QString presetAccent(const QString& preset) {
    if (preset == QLatin1String("Classic")) return QStringLiteral("#2f2f2f");
    if (preset == QLatin1String("Minimal")) return QStringLiteral("#202020");
    return QStringLiteral("#205847");
}

// Splits the text between a table row's outer bars at every bar not escaped by a backslash.
QStringList tableCells(const QString& trimmed) {
    static const QRegularExpression unescapedBar(QStringLiteral(R"((?<!\\)\|)"));
    // The caller must pass at least two characters with a bar at each end. For `|a\|b|c|` the
    // inner text is `a\|b|c`; the split skips the escaped bar, and the two cells become `a|b` and
    // `c`.
    const QString inner = trimmed.mid(1, trimmed.size() - 2);
    QStringList cells = inner.split(unescapedBar);
    for (QString& cell : cells) cell = cell.trimmed().replace(QStringLiteral("\\|"), QStringLiteral("|"));
    return cells;
}

// True when each cell is a run of three or more hyphens with an optional colon at either end, so
// `|---|:---:|` is a rule and `|--|` is data. One ordinary cell makes the whole row data.
bool isHeaderRule(const QStringList& cells) {
    static const QRegularExpression rule(QStringLiteral("^:?-{3,}:?$"));
    for (const QString& cell : cells)
        if (!rule.match(cell).hasMatch()) return false;
    return true;
}

// Writes the collected rows as one table and empties the list, so calling it with nothing
// collected adds nothing and the caller needs no check of its own. The first row becomes the
// header.
QString flushTable(QList<QStringList>& rows) {
    if (rows.isEmpty()) return {};
    qsizetype columns = 0;
    // Rows may differ in length, so the widest one sets the column count. `value(c)` gives an
    // empty text past a row's end: with rows of 2 and 3 cells, the shorter one gets an empty third
    // cell.
    for (const QStringList& row : rows) columns = std::max(columns, row.size());
    QString html = QStringLiteral("<table><thead><tr>");
    for (qsizetype c = 0; c < columns; ++c)
        html += QStringLiteral("<th>") + wordExportInline(rows.first().value(c)) + QStringLiteral("</th>");
    html += QStringLiteral("</tr></thead><tbody>");
    for (qsizetype r = 1; r < rows.size(); ++r) {
        html += QStringLiteral("<tr>");
        for (qsizetype c = 0; c < columns; ++c)
            html += QStringLiteral("<td>") + wordExportInline(rows[r].value(c)) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</tbody></table>");
    rows.clear();
    return html;
}

// The type comes from the path's ending, whatever its letter case. An ending that is not listed,
// or a path without a dot, gives `image/jpeg`.
QString mimeForPath(const QString& path) {
    const QString ext = path.mid(path.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    if (ext == QLatin1String("png")) return QStringLiteral("image/png");
    if (ext == QLatin1String("gif")) return QStringLiteral("image/gif");
    if (ext == QLatin1String("webp")) return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

// The image format that the bytes start like, or an empty text.
QByteArray sniffImageFormat(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) return "png";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return "gif";
    if (bytes.startsWith("\xff\xd8\xff")) return "jpeg";
    // Bytes 0 to 3 hold `RIFF`, 4 to 7 a length and 8 to 11 `WEBP`. The minimum of 16 also lets
    // `decodes` read the length without running past the end.
    if (bytes.size() >= 16 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") return "webp";
    return {};
}

bool decodes(const QByteArray& bytes, const QByteArray& format) {
    if (!QImageReader::supportedImageFormats().contains(format)) {
        // Without a decoder for the format, the container header must at least be whole.
        if (format != "webp") return false;
        // The length field is little-endian and leaves out the first eight bytes, so a whole file
        // of 1000 bytes declares 992. A file cut short no longer matches its own header.
        const auto declared = qFromLittleEndian<quint32>(bytes.constData() + 4);
        return declared + 8 == static_cast<quint32>(bytes.size());
    }
    // `QBuffer` takes a pointer to a byte array it could change, so it gets a copy; the data is
    // shared until someone writes to it.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    // Matching first bytes are not enough: the picture also has to decode to a non-null image.
    return !reader.read().isNull();
}

}  // namespace

// Fields that are set in `c` replace the current ones and the rest carry over; the object itself
// stays unchanged. Values are taken as given, since the lists of allowed values are applied in
// `fromMap`.
WordExportOptions WordExportOptions::copyWith(const Changes& c) const {
    WordExportOptions o = *this;
    if (c.preset) o.preset = *c.preset;
    if (c.font) o.font = *c.font;
    if (c.bodySize) o.bodySize = *c.bodySize;
    if (c.pageSize) o.pageSize = *c.pageSize;
    if (c.orientation) o.orientation = *c.orientation;
    if (c.margins) o.margins = *c.margins;
    if (c.titlePage) o.titlePage = *c.titlePage;
    if (c.includeDate) o.includeDate = *c.includeDate;
    if (c.header) o.header = *c.header;
    if (c.pageNumbers) o.pageNumbers = *c.pageNumbers;
    return o;
}

// The keys must stay the same as those `fromMap` looks up. A key renamed on one side makes that
// option fall back to its default when it is read again.
QVariantMap WordExportOptions::toMap() const {
    return {{QStringLiteral("preset"), preset},           {QStringLiteral("font"), font},
            {QStringLiteral("bodySize"), bodySize},       {QStringLiteral("pageSize"), pageSize},
            {QStringLiteral("orientation"), orientation}, {QStringLiteral("margins"), margins},
            {QStringLiteral("titlePage"), titlePage},     {QStringLiteral("includeDate"), includeDate},
            {QStringLiteral("header"), header},           {QStringLiteral("pageNumbers"), pageNumbers}};
}

// Starts from the defaults and overwrites a field when the map holds an acceptable value, so a
// missing key, an unknown name or a wrong type leaves that default in place instead of failing the
// whole map.
WordExportOptions WordExportOptions::fromMap(const QVariantMap& map) {
    WordExportOptions o;
    // The comparison is exact, including letter case: `a4` is not accepted for `A4`. A missing key
    // reads as an empty text, which matches no entry.
    const auto text = [&](const char* key, QString& field, std::initializer_list<const char*> allowed) {
        const QString value = map.value(QLatin1String(key)).toString();
        for (const char* a : allowed)
            if (value == QLatin1String(a)) field = value;
    };
    const auto flag = [&](const char* key, bool& field) {
        const QVariant value = map.value(QLatin1String(key));
        // The stored type must be a real boolean. A text such as "false" is ignored rather than
        // converted.
        if (value.typeId() == QMetaType::Bool) field = value.toBool();
    };
    text("preset", o.preset, {"Modern", "Classic", "Minimal"});
    text("font", o.font, {"Calibri", "Arial", "Georgia", "Times New Roman"});
    bool ok = false;
    // `toInt` also accepts a number held as text, so "12" works. With 14 the conversion succeeds
    // but the range check fails, and the default size stays.
    const int size = map.value(QStringLiteral("bodySize")).toInt(&ok);
    if (ok && size >= 10 && size <= 13) o.bodySize = size;
    text("pageSize", o.pageSize, {"A4", "Letter"});
    text("orientation", o.orientation, {"Portrait", "Landscape"});
    text("margins", o.margins, {"Narrow", "Normal", "Wide"});
    flag("titlePage", o.titlePage);
    flag("includeDate", o.includeDate);
    flag("header", o.header);
    flag("pageNumbers", o.pageNumbers);
    return o;
}

QString WordExportOptions::accentColour() const { return presetAccent(preset); }

// Normal and any unknown name share the last value, so the `@page` rule gets a valid length in
// each case.
QString WordExportOptions::marginLength() const {
    if (margins == QLatin1String("Narrow")) return QStringLiteral("1.25cm");
    if (margins == QLatin1String("Wide")) return QStringLiteral("3.2cm");
    return QStringLiteral("2.2cm");
}

std::optional<EmbeddedImage> readEmbeddableImage(const QString& path) {
    // Document text can come from other people, so a line may only pull in a local picture:
    // no network share (reading one would reach out to another machine), no link, nothing
    // large, and nothing that is not really an image.
    if (path.isEmpty() || path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//")))
        return std::nullopt;
    const QFileInfo info(path);
    // The size is checked before the file is opened, so a large file is refused without being
    // read.
    if (info.isSymLink() || !info.isFile() || info.size() > wordExportImageLimit) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Asking for one byte more than the limit shows whether the file has grown since the size
    // check: a full read is then longer than the limit and is refused, while memory use stays
    // bounded.
    const QByteArray bytes = file.read(wordExportImageLimit + 1);
    if (bytes.size() > wordExportImageLimit) return std::nullopt;
    const QByteArray format = sniffImageFormat(bytes);
    if (format.isEmpty() || !decodes(bytes, format)) return std::nullopt;
    return EmbeddedImage{bytes, mimeForPath(path)};
}

// Works in one pass over the original characters, so the `&` of an entity it has just written is
// not escaped again. `*` and `_` stay as they are because `emphasise` looks for them afterwards.
// It also relies on the exact entities written here: `</u>` becomes `&lt;&#47;u&gt;`, which its
// underline pattern spells out.
QString wordExportEscape(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar ch : text) {
        switch (ch.unicode()) {
            case '&':
                out += QLatin1String("&amp;");
                break;
            case '<':
                out += QLatin1String("&lt;");
                break;
            case '>':
                out += QLatin1String("&gt;");
                break;
            case '"':
                out += QLatin1String("&quot;");
                break;
            case '\'':
                out += QLatin1String("&#39;");
                break;
            case '/':
                out += QLatin1String("&#47;");
                break;
            default:
                out += ch;
        }
    }
    return out;
}

QStringList splitDocumentPages(const QString& text) {
    // A form feed takes one line break on each side with it, so `a\n\f\nb` gives the pages `a` and
    // `b` without blank lines between them. The marker comment matches in any letter case.
    static const QRegularExpression pageBreak(QStringLiteral(R"(\n?\f\n?|<!--\s*pagebreak\s*-->)"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString normalised = text;
    // Line endings are unified before the split; otherwise the carriage return next to a form feed
    // would stay behind in the page text.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return normalised.split(pageBreak);
}

namespace {

// Bold, italics and underline within one stretch of escaped text.
QString emphasise(QString html) {
    static const QRegularExpression bold(QStringLiteral(R"(\*\*([^*]+)\*\*)"));
    static const QRegularExpression underscoreItalic(QStringLiteral("_([^_]+)_"));
    static const QRegularExpression starItalic(QStringLiteral(R"((?<!\*)\*([^*]+)\*(?!\*))"));
    static const QRegularExpression underline(QStringLiteral("&lt;u&gt;(.*?)&lt;&#47;u&gt;"));
    // Bold has to go first, so that double stars are used up before single ones are looked for.
    // `**a** *b*` first becomes `<strong>a</strong> *b*`, and then the star pattern finds just
    // `*b*`.
    html.replace(bold, QStringLiteral("<strong>\\1</strong>"));
    html.replace(underscoreItalic, QStringLiteral("<em>\\1</em>"));
    html.replace(starItalic, QStringLiteral("<em>\\1</em>"));
    html.replace(underline, QStringLiteral("<u>\\1</u>"));
    return html;
}

}  // namespace

QString wordExportInline(const QString& line) {
    // Matched against the raw line, because escaping turns the slashes of an address into entities
    // and the pattern would no longer fit. A link with another scheme does not match and stays
    // visible as text.
    static const QRegularExpression link(QStringLiteral(R"(\[([^\]]+)\]\((https?://[^)]+)\))"));
    // The line is cut at its links, and emphasis runs on each piece by itself: in the text
    // between links, and in a link's label. So no mark can start outside a link and end
    // inside it, the output always nests, and nothing touches an address.
    QString html;
    // Marks the end of the last link handled. A line without links skips the loop, and the code
    // after it handles the whole line as one piece.
    qsizetype done = 0;
    for (auto it = link.globalMatch(line); it.hasNext();) {
        const auto m = it.next();
        html += emphasise(wordExportEscape(line.mid(done, m.capturedStart(0) - done)));
        html += QStringLiteral("<a href=\"") + wordExportEscape(m.captured(2)) + QStringLiteral("\">") +
                emphasise(wordExportEscape(m.captured(1))) + QStringLiteral("</a>");
        done = m.capturedEnd(0);
    }
    html += emphasise(wordExportEscape(line.mid(done)));
    return html;
}

// Each line is judged by itself, in a fixed order: table row, picture, heading, rule, blank line,
// bullet, paragraph. An empty text still counts as one page with one empty line and gives a single
// blank paragraph.
QString wordExportBody(const QString& text, const WordImageReader& readImage) {
    static const QRegularExpression image(QStringLiteral(R"(^!\[([^\]]*)\]\(([^)]+)\)$)"));
    static const QRegularExpression bullet(QStringLiteral(R"(^[-•]\s+)"));

    const QStringList pages = splitDocumentPages(text);
    QString html;
    QList<QStringList> rows;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // The break stands between pages, so three pages get two breaks and the document does not
        // end with an empty sheet.
        if (p > 0) html += QStringLiteral("<div style=\"page-break-after:always\"></div>");
        for (const QString& line : pages[p].split(QLatin1Char('\n'))) {
            const QString t = line.trimmed();
            // A lone bar is not a table row; it falls through as an ordinary paragraph.
            if (t.size() >= 2 && t.startsWith(QLatin1Char('|')) && t.endsWith(QLatin1Char('|'))) {
                const QStringList cells = tableCells(t);
                // Rule rows are dropped wherever they stand, which leaves the first collected row
                // as the header even when the text has no rule row.
                if (!isHeaderRule(cells)) rows << cells;
                continue;
            }
            // Any line that is not a table row ends the table. The flush must come before the
            // line's own output, or the table would appear after the text that follows it.
            html += flushTable(rows);

            // A picture has to fill its line apart from outer spaces. Without a reader, or when
            // the reader returns nothing, the line carries on below and its markup shows as a
            // paragraph.
            if (const auto m = image.match(t); m.hasMatch() && readImage) {
                if (const auto picture = readImage(m.captured(2).trimmed())) {
                    html += QStringLiteral("<p><img src=\"data:") + picture->mimeType +
                            QStringLiteral(";base64,") + QString::fromLatin1(picture->bytes.toBase64()) +
                            QStringLiteral("\" alt=\"") + wordExportEscape(m.captured(1)) +
                            QStringLiteral("\" style=\"max-width:100%;height:auto\" /></p>");
                    continue;
                }
            }

            // The whole line is converted, prefix included, and the prefix is cut off afterwards.
            // This works because escaping and emphasis leave leading `#`, `-`, `•` and spaces
            // alone: `## Scope` stays `## Scope`, and `mid(3)` gives `Scope`. Heading and bullet
            // tests use the untrimmed line so that these positions hold; an indented heading
            // therefore becomes a paragraph.
            const QString h = wordExportInline(line);
            if (line.startsWith(QLatin1String("### ")))
                html += QStringLiteral("<h3>") + h.mid(4) + QStringLiteral("</h3>");
            else if (line.startsWith(QLatin1String("## ")))
                html += QStringLiteral("<h2>") + h.mid(3) + QStringLiteral("</h2>");
            else if (line.startsWith(QLatin1String("# ")))
                html += QStringLiteral("<h1>") + h.mid(2) + QStringLiteral("</h1>");
            else if (t == QLatin1String("---"))
                html += QStringLiteral("<hr />");
            else if (t.isEmpty())
                html += QStringLiteral("<p>&nbsp;</p>");
            else if (bullet.match(line).hasMatch())
                html += QStringLiteral("<p style=\"margin-left:18pt\">• ") + QString(h).remove(bullet) +
                        QStringLiteral("</p>");
            else
                html += QStringLiteral("<p>") + h + QStringLiteral("</p>");
        }
        // Closes a table that runs to the page's end, so its rows do not move past the page break
        // into the next page.
        html += flushTable(rows);
    }
    return html;
}

// The export date comes in as a parameter, so the same arguments and pictures give the same
// document.
QString buildWordDocument(const QString& title, const QString& text, const WordExportOptions& o,
                          const QDate& today, const WordImageReader& readImage) {
    const QString a = o.accentColour();
    // The other text sizes follow the body size: 11 gives headings of 22, 16 and 13 points and an
    // export date of 10.
    const int s = o.bodySize;
    // Escaped once here and reused in the head, the header line and the visible title. It is
    // joined with `+` rather than put in through `arg`, so a `%1` in a title stays plain text.
    const QString e = wordExportEscape(title);
    const auto pt = [](int n) { return QString::number(n) + QStringLiteral("pt"); };

    QString doc;
    doc += QStringLiteral(
        "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:w=\"urn:schemas-microsoft-com:office:word\">\n");
    doc +=
        QStringLiteral("<head><meta charset=\"utf-8\"><title>") + e + QStringLiteral("</title>\n<style>\n");
    // Anything but Letter gives A4 and anything but Landscape gives portrait, so free text from
    // the options does not reach this rule.
    doc += QStringLiteral("@page{size:%1 %2;margin:%3}\n")
               .arg(o.pageSize == QLatin1String("Letter") ? QStringLiteral("Letter") : QStringLiteral("A4"),
                    o.orientation == QLatin1String("Landscape") ? QStringLiteral("landscape")
                                                                : QStringLiteral("portrait"),
                    o.marginLength());
    doc += QStringLiteral(
               "body{font-family:\"%1\",Arial,sans-serif;font-size:%2;line-height:1.5;color:#202020}\n")
               .arg(o.font, pt(s));
    doc += QStringLiteral("h1{font-size:%1;line-height:1.15;color:%2;margin:0 0 18pt}\n").arg(pt(s + 11), a);
    doc += QStringLiteral("h2{font-size:%1;color:%2;margin:18pt 0 8pt}\n").arg(pt(s + 5), a);
    doc += QStringLiteral(
               "h3{font-size:%1;color:#303030;margin:14pt 0 6pt}p{margin:0 0 8pt}"
               ".export-date{color:#666;font-size:%2}\n")
               .arg(pt(s + 2), pt(s - 1));
    doc += QStringLiteral(
        ".document-header{font-size:8pt;letter-spacing:1pt;color:#666;border-bottom:1px solid #ccc;"
        "padding-bottom:5pt;margin-bottom:14pt}\n");
    doc += QStringLiteral(".document-footer{font-size:8pt;color:#777;text-align:center;margin-top:18pt}\n");
    doc += QStringLiteral(
               ".title-page{height:22cm;display:flex;align-items:center;page-break-after:always;"
               "border-top:8pt solid %1}\n")
               .arg(a);
    doc +=
        QStringLiteral(".eyebrow{font-size:9pt;letter-spacing:1.5pt;color:%1;margin-bottom:12pt}\n").arg(a);
    doc += QStringLiteral(
        "table{border-collapse:collapse;width:100%;margin:8pt 0 14pt}th,td{border:1px solid #b8b8b8;"
        "padding:6pt;vertical-align:top}th{background:#e8efec;color:#173e33;text-align:left}\n");
    doc += QStringLiteral("</style></head>\n<body>");
    if (o.header)
        doc += QStringLiteral("<div class=\"document-header\">Brelt · ") + e + QStringLiteral("</div>");

    // Built before the branch because both layouts place it under the title; it stays empty when
    // the date is switched off. Day comes before month and neither is padded: day 5 of month 3
    // starts as `5/3/`.
    QString dateLine;
    if (o.includeDate)
        dateLine = QStringLiteral("<p class=\"export-date\">Exported %1/%2/%3</p>")
                       .arg(today.day())
                       .arg(today.month())
                       .arg(today.year());
    // Either way the title is written once as an `h1`. The `title-page` style ends with a page
    // break, so with a title page the body starts on a new sheet.
    if (o.titlePage)
        doc +=
            QStringLiteral("<div class=\"title-page\"><div><div class=\"eyebrow\">BRELT DOCUMENT</div><h1>") +
            e + QStringLiteral("</h1>") + dateLine + QStringLiteral("</div></div>");
    else
        doc += QStringLiteral("<h1>") + e + QStringLiteral("</h1>") + dateLine;

    doc += wordExportBody(text, readImage);
    if (o.pageNumbers)
        doc += QStringLiteral(
            "<div class=\"document-footer\">Page <span style=\"mso-field-code:PAGE\">1</span></div>");
    doc += QStringLiteral("</body></html>\n");
    return doc;
}

QString wordExportFileName(const QString& title) {
    static const QRegularExpression forbidden(QStringLiteral(R"([\\/:*?"<>|])"));
    // Forbidden characters go first and white space is collapsed second, so gaps left by a removed
    // character are covered too. `Plan: A/B` becomes `Plan AB`.
    QString name = collapseWhiteSpace(QString(title).remove(forbidden));
    if (name.isEmpty()) name = QStringLiteral("Brelt document");
    return name + QStringLiteral(".doc");
}
