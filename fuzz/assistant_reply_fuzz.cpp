// Feeds fuzzed text to the renderer of assistant messages, as a reply from the online model
// would arrive. Stops on a crash, and on any problem that assistant_reply_inputs.h names.

#include "assistant_reply_inputs.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const brelt::fuzz::AssistantReplyProblem problem = brelt::fuzz::assistantReplyInput(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
