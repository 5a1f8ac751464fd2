// Every committed input of the contact replies fuzz target, seeds and reproducers alike, runs
// through the same checks as under the fuzzer.

#include "contact_reply_inputs.h"

#include <gtest/gtest.h>

#include "support/fuzz_corpus.h"

namespace {

TEST(ContactRepliesFuzzCorpus, RepliesReadOrAreRefused) {
    brelt::test::replayFuzzCorpus(QStringLiteral("contact_replies_fuzz"),
                                  [](const std::uint8_t* data, std::size_t size) {
                                      return brelt::fuzz::contactReplyInput(data, size);
                                  });
}

}  // namespace
