// Every committed input of the stored-records fuzz target, seeds and reproducers alike, runs
// through the same checks as under the fuzzer: refusals only as FormatError, and every record
// that was read writes a text that reads back to the same record.

#include "stored_record_inputs.h"

#include <gtest/gtest.h>

#include "support/fuzz_corpus.h"

namespace {

const QString kTarget = QStringLiteral("stored_records_fuzz");

TEST(StoredRecordsFuzzCorpus, InputsReadBackAsWritten) {
    brelt::test::replayFuzzCorpus(kTarget, [](const std::uint8_t* data, std::size_t size) {
        return brelt::fuzz::storedRecordInput(data, size);
    });
}

// The seeds reach every reader, so a reader that refuses even its seed shows up here.
TEST(StoredRecordsFuzzCorpus, SeedsAreReadableRecords) {
    brelt::test::replayFuzzSeeds(kTarget, brelt::fuzz::storedRecordInput,
                                 [](const QString&) { return true; });
}

}  // namespace
