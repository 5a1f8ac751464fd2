// Every committed input of the assistant reply fuzz target, seeds, reproducers and the large
// inputs kept beside them, runs through the same checks as under the fuzzer.

#include "assistant_reply_inputs.h"

#include <gtest/gtest.h>

#include "support/fuzz_corpus.h"

namespace {

TEST(AssistantReplyFuzzCorpus, EveryInputRendersWithoutImagesOrMarkupOfItsOwn) {
    brelt::test::replayFuzzCorpus(QStringLiteral("assistant_reply_fuzz"),
                                  [](const std::uint8_t* data, std::size_t size) {
                                      return brelt::fuzz::assistantReplyInput(data, size);
                                  });
}

}  // namespace
