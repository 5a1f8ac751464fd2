#pragma once

// The checks of the assistant reply fuzz target, shared with the test that replays its
// corpus: the text is rendered as a reply of the online model and as the user's own message,
// and the rich text made of it must neither load an image nor run markup of the text's own,
// and offer only https images. A problem is a sentence; "" means the input was handled as it
// should be.

#include "assistant/assistant_reply_markdown.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

namespace brelt::fuzz {

using AssistantReplyProblem = std::string;

inline AssistantReplyProblem assistantReplyInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const assistant_page::MarkdownColours colours{QStringLiteral("#eeeeee"), QStringLiteral("#3355aa"),
                                                  QStringLiteral("#cccccc")};
    for (const bool fromUser : {false, true}) {
        const assistant_page::RenderedMarkdown out =
            assistant_page::renderAssistantMarkdown(text, fromUser, colours);
        const QString lower = out.html.toLower();
        for (const char* forbidden : {"<img", "<script", "<iframe", "<style",
                                      "href=\"javascript:", "href=\"data:", "href=\"vbscript:"}) {
            if (lower.contains(QLatin1String(forbidden)))
                return std::string("the rendered reply holds ") + forbidden;
        }
        for (const assistant_page::MarkdownImage& image : out.images)
            if (!image.url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
                return "an image that is not https was offered";
    }
    return {};
}

}  // namespace brelt::fuzz
