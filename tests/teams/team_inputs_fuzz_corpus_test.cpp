// Every committed input of the team inputs fuzz target, seeds and reproducers alike, runs
// through the same checks as under the fuzzer.

#include "team_inputs.h"

#include <gtest/gtest.h>

#include "support/fuzz_corpus.h"

namespace {

TEST(TeamInputsFuzzCorpus, CodesReadBackAndRepliesRead) {
    brelt::test::replayFuzzCorpus(
        QStringLiteral("team_inputs_fuzz"),
        [](const std::uint8_t* data, std::size_t size) { return brelt::fuzz::teamInput(data, size); });
}

}  // namespace
