// Feeds fuzzed editor HTML and Markdown, as a received job's document arrives, to the
// fragment reader and the rich-document readers. Stops on a crash, on a stack overflow of
// a deep input and on any problem that rich_document_inputs.h names.

#include "rich_document_inputs.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The starting document is chosen through the event loop.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const brelt::fuzz::RichDocumentProblem problem = brelt::fuzz::richDocumentInput(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
