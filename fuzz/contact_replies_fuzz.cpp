// Feeds fuzzed bytes to the contact pass's readers of the service's replies (members,
// messages, jobs) and its merge. Stops on a crash and on any problem that
// contact_reply_inputs.h names.

#include "contact_reply_inputs.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const brelt::fuzz::ContactReplyProblem problem = brelt::fuzz::contactReplyInput(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
