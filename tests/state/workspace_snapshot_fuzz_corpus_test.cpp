// Every committed input of the workspace snapshot fuzz target, seeds and reproducers alike,
// runs through the same checks as under the fuzzer: refusals only as FormatError, and every
// workspace that was read writes a snapshot that reads back and writes the same text.

#include "workspace_snapshot_inputs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

const QString kCorpus = QStringLiteral(BRELT_SOURCE_DIR "/fuzz/corpus/workspace_snapshot_fuzz");

QByteArray contents(const QDir& corpus, const QString& name) {
    QFile file(corpus.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(WorkspaceSnapshotFuzzCorpus, InputsReadBackAsWritten) {
    const QDir corpus(kCorpus);
    const QStringList inputs = corpus.entryList(QDir::Files);
    ASSERT_FALSE(inputs.isEmpty()) << corpus.path().toStdString();
    for (const QString& name : inputs) {
        const QByteArray bytes = contents(corpus, name);
        EXPECT_EQ(
            brelt::fuzz::workspaceSnapshotInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                static_cast<std::size_t>(bytes.size())),
            "")
            << name.toStdString();
    }
}

// The seeds are workspaces the decoder reads (all but the one whose job list holds a number),
// so a seed that stopped reaching the readers shows up here.
TEST(WorkspaceSnapshotFuzzCorpus, SeedsAreReadableWorkspaces) {
    const QDir corpus(kCorpus);
    for (const QString& name : corpus.entryList(QDir::Files)) {
        if (name.startsWith(u"crash-")) continue;
        const QByteArray bytes = contents(corpus, name);
        bool read = false;
        brelt::fuzz::workspaceSnapshotInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                            static_cast<std::size_t>(bytes.size()), &read);
        EXPECT_EQ(read, name != u"job_list_with_a_number") << name.toStdString();
    }
}

}  // namespace
