// Feeds fuzzed text to the stored-data reader and every workspace record's reader, and stops
// on any refusal that is not a FormatError, any other exception, and any record that does not
// read back as it was written.

#include "stored_record_inputs.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const brelt::fuzz::StoredProblem problem = brelt::fuzz::storedRecordInput(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
