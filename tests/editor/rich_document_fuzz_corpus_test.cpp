// Every committed input of the rich-document fuzz target runs through the target's own
// checks, and the input that once made the fragment parser take gigabytes stays small.

#include "rich_document_inputs.h"

#include <gtest/gtest.h>

#include <QString>

#include "documents/html_fragment.h"
#include "documents/rich_document.h"
#include "support/fuzz_corpus.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

TEST(RichDocumentFuzzCorpus, EveryInputIsReadAsTheFuzzerExpects) {
    brelt::test::replayFuzzCorpus(QStringLiteral("rich_document_fuzz"),
                                  [](const std::uint8_t* data, std::size_t size) {
                                      return brelt::fuzz::richDocumentInput(data, size);
                                  });
}

#ifdef Q_OS_UNIX
long peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Each unclosed element at the end is a parse error, and the parser kept a copy of the open
// elements with every error: 20,000 of them came to gigabytes for a 240 KB document.
TEST(RichDocumentFuzzCorpus, ThousandsOfUnclosedElementsParseInLittleMemory) {
    const struct {
        const char* name;
        QString html;
        QString plain;
    } cases[] = {
        {"quotes", QStringLiteral("<blockquote>").repeated(20'000) + QStringLiteral("quoted"),
         QStringLiteral("quoted")},
        {"marks", QStringLiteral("<span><b><i><u>").repeated(5'000) + QStringLiteral("marked"),
         QStringLiteral("marked")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const long before = peakResidentMiB();
        const auto tree = parseHtmlFragment(c.html);
        EXPECT_FALSE(tree->children.empty());
        EXPECT_EQ(richDocumentPlain(c.html), c.plain);
        // Generous: the tree itself needs a few megabytes.
        EXPECT_LT(peakResidentMiB() - before, 512);
    }
}
#endif

}  // namespace
