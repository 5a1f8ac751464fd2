// Feeds fuzzed UTF-16 text to the offline assistant's text operations. Stops on a crash and
// on any problem that assistant_text_inputs.h names.

#include "assistant_text_inputs.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const brelt::fuzz::AssistantTextProblem problem = brelt::fuzz::assistantTextInput(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
