// Every committed input of the contact inputs fuzz target, seeds and reproducers alike, runs
// through the same checks as under the fuzzer.

#include "contact_inputs.h"

#include <gtest/gtest.h>

#include "support/fuzz_corpus.h"

namespace {

TEST(ContactInputsFuzzCorpus, MessagesCodesAndRepliesRead) {
    brelt::test::replayFuzzCorpus(
        QStringLiteral("contact_inputs_fuzz"),
        [](const std::uint8_t* data, std::size_t size) { return brelt::fuzz::contactInput(data, size); });
}

}  // namespace
