// Feeds fuzzed text to the renderer of assistant messages, as a reply from the online model
// would arrive. Stops on a crash, and when the rich text it makes could load an image or run
// markup of the reply's own.

#include "assistant/assistant_reply_markdown.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const assistant_page::MarkdownColours colours{QStringLiteral("#eeeeee"), QStringLiteral("#3355aa"),
                                                  QStringLiteral("#cccccc")};
    for (const bool fromUser : {false, true}) {
        const assistant_page::RenderedMarkdown out =
            assistant_page::renderAssistantMarkdown(text, fromUser, colours);
        const QString lower = out.html.toLower();
        for (const char* forbidden : {"<img", "<script", "<iframe", "<style",
                                      "href=\"javascript:", "href=\"data:", "href=\"vbscript:"}) {
            if (lower.contains(QLatin1String(forbidden))) {
                std::fprintf(stderr, "the rendered reply holds %s\n", forbidden);
                std::abort();
            }
        }
        for (const assistant_page::MarkdownImage& image : out.images) {
            if (!image.url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
                std::fprintf(stderr, "an image that is not https was offered\n");
                std::abort();
            }
        }
    }
    return 0;
}
