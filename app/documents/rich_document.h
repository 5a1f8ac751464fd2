#pragma once

// The rich document of a job and its plain text: which stored document the editor starts
// from, the editor HTML rebuilt from plain text written in Markdown, and the plain text of
// editor HTML.

#include <QString>

#include <boost/json.hpp>

#include <QCoro/QCoroTask>

#include <memory>

struct HtmlNode;

// The largest picture file that older documents inline, and that the editor accepts.
inline constexpr qint64 kRichDocumentImageLimit = 15 * 1024 * 1024;

// The stored map when it still matches `plainText` (its `plain`, or the plain text of its
// `html`); otherwise a new map holding only `html` rebuilt from `plainText`.
// `libraryFolder` is the managed Library folder: the only place a `file:` picture of the
// text may be read from.
QCoro::Task<boost::json::object> initialRichDocument(boost::json::object document, QString plainText,
                                                     QString libraryFolder);
// The same, for a caller that holds the stored `html` already parsed (by parseHtmlFragment),
// which is then not parsed again.
QCoro::Task<boost::json::object> initialRichDocument(boost::json::object document, QString plainText,
                                                     QString libraryFolder,
                                                     std::shared_ptr<const HtmlNode> parsedHtml);

// Editor HTML from plain text in GitHub-flavoured Markdown. Form feeds and pagebreak
// comments start new pages. A `file:` picture is inlined as a data URI only when it is a
// regular file inside `libraryFolder` that decodes as PNG, JPEG, GIF or WebP within the
// limit; every other source stays as written, unread.
QCoro::Task<QString> legacyDocumentHtml(QString plainText, QString libraryFolder);

// The plain text of editor HTML, as the editor page computes it.
QString richDocumentPlain(const QString& html);
// The same of a fragment already parsed (by parseHtmlFragment).
QString richDocumentPlain(const HtmlNode& root);

namespace rich_document_detail {
// Line ends as LF, no-break spaces as spaces, no trailing white space.
QString normaliseDocumentPlain(const QString& text);
// Markdown to HTML with the GitHub-flavoured extensions.
QString markdownToHtml(const QString& markdown);
}  // namespace rich_document_detail
