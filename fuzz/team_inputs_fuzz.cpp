// Feeds fuzzed bytes to the team core's readers of outside input: the two codes people paste,
// and the service's replies that the mirror reads. Stops on a crash and on any problem that
// team_inputs.h names.

#include "team_inputs.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const brelt::fuzz::TeamInputProblem problem = brelt::fuzz::teamInput(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
