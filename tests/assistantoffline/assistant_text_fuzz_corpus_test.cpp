// Every committed input of the assistant text fuzz target, seeds and reproducers alike, runs
// through the same checks as under the fuzzer.

#include "assistant_text_inputs.h"

#include <gtest/gtest.h>

#include "support/fuzz_corpus.h"

namespace {

TEST(AssistantTextFuzzCorpus, EveryTextOperationStaysBounded) {
    brelt::test::replayFuzzCorpus(QStringLiteral("assistant_text_fuzz"),
                                  [](const std::uint8_t* data, std::size_t size) {
                                      return brelt::fuzz::assistantTextInput(data, size);
                                  });
}

}  // namespace
