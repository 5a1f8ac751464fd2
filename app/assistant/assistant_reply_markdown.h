#pragma once

// An assistant message's Markdown as the rich text the message view shows. The text is the
// model's or the person's: its raw HTML stays text, and its images are only named. Pure.

#include <QList>
#include <QString>

namespace assistant_page {

// The reply as rich text for the message view, with the https images it names (shown only
// when the person asks for them: an address in a reply is the model's, and loading it would
// tell its owner what was asked).
struct MarkdownImage {
    QString url;
    QString label;     // the alt text, else the title, else "Image"
    QString fallback;  // the alt text, else "Image could not be loaded"
};
struct RenderedMarkdown {
    QString html;
    QList<MarkdownImage> images;
};
struct MarkdownColours {
    QString shade;       // the background of code
    QString accent;      // the bar of a block quote
    QString border;      // table cell borders
    double scale = 1.0;  // the person's text size
};
RenderedMarkdown renderAssistantMarkdown(const QString& text, bool fromUser, const MarkdownColours& colours);

}  // namespace assistant_page
