/*
 * Chooses the HTML an editor session starts from and derives plain text from such HTML. A stored
 * map is kept when its text, once normalised, equals the normalised plain text; otherwise the
 * plain text is split into pages, rendered from Markdown and given inlined pictures. Both sides of
 * that comparison pass through the same normalisation, so a change to it or to the tree walk
 * decides which stored documents are kept and which are rebuilt.
 */
#include "documents/rich_document.h"

#include "documents/html_fragment.h"
#include "core/background.h"
#include "state/storage_files.h"

#include <QFile>
#include <QImageReader>
#include <QBuffer>
#include <QRegularExpression>
#include <QUrl>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <mutex>

namespace rich_document_detail {

QString normaliseDocumentPlain(const QString& text) {
    QString out = text;
    // Pairs go first: replacing lone carriage returns before them would turn each CRLF into two
    // line ends.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(u'\r', u'\n');
    out.replace(QChar(0x00A0), u' ');
    qsizetype end = out.size();
    while (end > 0 && out.at(end - 1).isSpace()) --end;
    out.truncate(end);
    return out;
}

QString markdownToHtml(const QString& markdown) {
    // The extension registry is shared by the whole process, so it is filled once even when
    // several threads render at the same time.
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
    // Raw HTML and every link pass through as written, as older documents were shown: the
    // editor page cleans what it is given, and the writer reduces unknown markup to text.
    const int options = CMARK_OPT_UNSAFE;
    cmark_parser* parser = cmark_parser_new(options);
    for (const char* name : {"table", "strikethrough", "autolink", "tagfilter", "tasklist"})
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, extension);
    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser_feed(parser, utf8.constData(), static_cast<size_t>(utf8.size()));
    cmark_node* document = cmark_parser_finish(parser);
    // The renderer borrows the extension list from the parser, so the parser is freed only after
    // rendering.
    char* html = cmark_render_html(document, options, cmark_parser_get_syntax_extensions(parser));
    const QString out = QString::fromUtf8(html);
    // The rendered string came from cmark's allocator and goes back to the same one, after QString
    // has copied it.
    cmark_get_default_mem_allocator()->free(html);
    cmark_node_free(document);
    cmark_parser_free(parser);
    return out;
}

}  // namespace rich_document_detail

using rich_document_detail::markdownToHtml;
using rich_document_detail::normaliseDocumentPlain;

namespace {

QString unescapeAttribute(QString value) {
    value.replace(QLatin1String("&quot;"), QLatin1String("\""));
    value.replace(QLatin1String("&lt;"), QLatin1String("<"));
    value.replace(QLatin1String("&gt;"), QLatin1String(">"));
    value.replace(QLatin1String("&#39;"), QLatin1String("'"));
    // The ampersand comes last so that nothing is unescaped twice: "&amp;lt;" ends as "&lt;", not
    // "<".
    value.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return value;
}

// The data URI of a picture file that may be inlined, or nothing.
std::optional<QString> inlinePicture(const QString& path, const QString& libraryFolder) {
    try {
        if (!storage_files::isManagedPath(path, libraryFolder)) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;  // a path that cannot even be inspected stays unread
    }
    QFile file(path);
    // The size test avoids reading a huge file. The read below still asks for one byte over the
    // limit, so a file that grew in between is noticed; exactly 15,728,640 bytes passes.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kRichDocumentImageLimit) return std::nullopt;
    QByteArray bytes = file.read(kRichDocumentImageLimit + 1);
    if (bytes.size() > kRichDocumentImageLimit) return std::nullopt;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The buffer has no file name, so the format is detected from the content, whatever the path's
    // extension says.
    const QByteArray format = reader.format().toLower();
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "gif" && format != "webp")
        return std::nullopt;
    // Decoding proves the bytes are the picture they claim to be.
    if (reader.read().isNull()) return std::nullopt;
    const QString type = format == "jpg" ? QStringLiteral("jpeg") : QString::fromLatin1(format);
    return QStringLiteral("data:image/") + type + QStringLiteral(";base64,") +
           QString::fromLatin1(bytes.toBase64());
}

// A picture that cannot be inlined keeps its tag unchanged. For one that can, the whole tag is
// replaced, so its other attributes are not carried over.
QString inlineFilePictures(QString html, const QString& libraryFolder) {
    static const QRegularExpression tag(QStringLiteral("<img[^>]*src=\"([^\"]+)\"[^>]*>"));
    QList<QRegularExpressionMatch> matches;
    for (auto it = tag.globalMatch(html); it.hasNext();) matches.append(it.next());
    // Replacing from the last match to the first keeps the offsets of the earlier matches valid,
    // since a data URI changes the length of everything after it.
    for (auto it = matches.crbegin(); it != matches.crend(); ++it) {
        const QString source = unescapeAttribute(it->captured(1));
        if (!source.startsWith(QLatin1String("file:"))) continue;
        const QString path = QUrl(source).toLocalFile();
        if (path.isEmpty()) continue;
        if (const auto uri = inlinePicture(path, libraryFolder))
            html.replace(it->capturedStart(), it->capturedLength(),
                         QStringLiteral("<img src=\"") + *uri + QStringLiteral("\">"));
    }
    return html;
}

// Separators follow an element's content, so a row with cells "a" and "b" yields "a\tb\t\n", and
// the end of its table adds another line end. Comments yield nothing.
void appendPlain(const HtmlNode& node, QString& out) {
    if (node.kind == HtmlNode::Kind::Text) {
        out += node.text;
        return;
    }
    if (!node.isElement()) return;
    if (node.tag == u"br") {
        out += u'\n';
        return;
    }
    for (const auto& child : node.children) appendPlain(*child, out);
    static const QStringList lines = {"p", "div", "h1", "h2", "h3", "li", "tr", "table"};
    if (node.tag == u"td" || node.tag == u"th")
        out += u'\t';
    else if (lines.contains(node.tag))
        out += u'\n';
}

}  // namespace

QCoro::Task<QString> legacyDocumentHtml(QString plainText, QString libraryFolder) {
    // A form feed takes one line end on either side with it, so "a\n\fb" splits into "a" and "b".
    static const QRegularExpression pageBreak(QStringLiteral("\\n?\\f\\n?|<!--\\s*pagebreak\\s*-->"));
    QStringList pages;
    // Each page is rendered on its own, so a list or code block left open on one page cannot run
    // into the next.
    for (const QString& piece : plainText.split(pageBreak)) pages << markdownToHtml(piece) + u'\n';
    const QString html = pages.join(QStringLiteral("<div class=\"break\"><br></div>"));
    QString out = html;
    // Only a picture read from a file goes to a worker; most texts name none.
    if (html.contains(QLatin1String("<img")) && html.contains(QLatin1String("file:"))) {
        // The lambda holds its own copies of both strings, so the worker does not depend on this
        // coroutine's variables.
        auto inlining =
            runInBackground([html, libraryFolder]() { return inlineFilePictures(html, libraryFolder); });
        out = co_await inlining;
    }
    // Empty text still renders to a line end, hence the trim before the test; the result is then
    // one empty paragraph.
    if (out.trimmed().isEmpty()) out = QStringLiteral("<p><br></p>");
    co_return out;
}

QString richDocumentPlain(const QString& html) { return richDocumentPlain(*parseHtmlFragment(html)); }

QString richDocumentPlain(const HtmlNode& root) {
    QString out;
    for (const auto& child : root.children) appendPlain(*child, out);
    // Zero-width spaces go before normalising, because they do not count as white space and one at
    // the end would stop the trimming there.
    out.remove(QChar(0x200B));
    return normaliseDocumentPlain(out);
}

QCoro::Task<boost::json::object> initialRichDocument(boost::json::object document, QString plainText,
                                                     QString libraryFolder) {
    // A null tree means the stored HTML is parsed only if the comparison needs it.
    return initialRichDocument(std::move(document), std::move(plainText), std::move(libraryFolder), nullptr);
}

QCoro::Task<boost::json::object> initialRichDocument(boost::json::object document, QString plainText,
                                                     QString libraryFolder,
                                                     std::shared_ptr<const HtmlNode> parsedHtml) {
    // Without an `html` string the map is rebuilt, even if its `plain` matches.
    if (const boost::json::value* html = document.if_contains("html"); html && html->is_string()) {
        const QString expected = normaliseDocumentPlain(plainText);
        const boost::json::value* plain = document.if_contains("plain");
        const auto text = [](const boost::json::value& v) {
            return QString::fromUtf8(v.as_string().data(), static_cast<qsizetype>(v.as_string().size()));
        };
        // The stored `plain` is compared first because it needs no parsing; a missing or differing
        // one still leaves the HTML's own text to decide.
        if ((plain && plain->is_string() && normaliseDocumentPlain(text(*plain)) == expected) ||
            (parsedHtml ? richDocumentPlain(*parsedHtml) : richDocumentPlain(text(*html))) == expected)
            co_return document;
    }
    auto rebuilding = legacyDocumentHtml(plainText, libraryFolder);
    const QString html = co_await rebuilding;
    boost::json::object fresh;
    fresh["html"] = html.toStdString();
    co_return fresh;
}
