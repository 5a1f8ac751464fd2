// Feeds fuzzed bytes to the contacts' readers of outside input: received request messages,
// pasted invitation codes and the service's replies. Stops on a crash and on any problem that
// contact_inputs.h names.

#include "contact_inputs.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const brelt::fuzz::ContactInputProblem problem = brelt::fuzz::contactInput(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
