// Feeds fuzzed bytes to the Library's text preview reader and stops on any result outside the
// reader's bounds, any refusal that is not one of its sentences, and any other exception.

#include "library_preview_inputs.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const brelt::fuzz::Problem problem = brelt::fuzz::textPreviewInput(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
