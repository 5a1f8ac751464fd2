// Feeds fuzzed text to the workspace snapshot decode as start-up reads a stored workspace,
// and stops on any refusal that is not a FormatError, any other exception, and any workspace
// that does not write, read back and write again the same snapshot.

#include "workspace_snapshot_inputs.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    // The state never writes here (nothing calls its start-up), but it is given a data folder
    // of its own all the same.
    static QTemporaryDir home;
    qputenv("APPDATA", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const brelt::fuzz::SnapshotProblem problem = brelt::fuzz::workspaceSnapshotInput(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
