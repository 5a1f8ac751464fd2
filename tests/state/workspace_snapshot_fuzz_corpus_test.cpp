// Every committed input of the workspace snapshot fuzz target, seeds and reproducers alike,
// runs through the same checks as under the fuzzer: refusals only as FormatError, and every
// workspace that was read writes a snapshot that reads back and writes the same text.

#include "workspace_snapshot_inputs.h"

#include <gtest/gtest.h>

#include "support/fuzz_corpus.h"

namespace {

const QString kTarget = QStringLiteral("workspace_snapshot_fuzz");

TEST(WorkspaceSnapshotFuzzCorpus, InputsReadBackAsWritten) {
    brelt::test::replayFuzzCorpus(kTarget, [](const std::uint8_t* data, std::size_t size) {
        return brelt::fuzz::workspaceSnapshotInput(data, size);
    });
}

// The seeds are workspaces the decoder reads (all but the one whose job list holds a number),
// so a seed that stopped reaching the readers shows up here.
TEST(WorkspaceSnapshotFuzzCorpus, SeedsAreReadableWorkspaces) {
    brelt::test::replayFuzzSeeds(kTarget, brelt::fuzz::workspaceSnapshotInput,
                                 [](const QString& name) { return name != u"job_list_with_a_number"; });
}

}  // namespace
