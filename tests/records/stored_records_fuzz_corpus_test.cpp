// Every committed input of the stored-records fuzz target, seeds and reproducers alike, runs
// through the same checks as under the fuzzer: refusals only as FormatError, and every record
// that was read writes a text that reads back to the same record.

#include "stored_record_inputs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

TEST(StoredRecordsFuzzCorpus, InputsReadBackAsWritten) {
    const QDir corpus(QStringLiteral(BRELT_SOURCE_DIR "/fuzz/corpus/stored_records_fuzz"));
    const QStringList inputs = corpus.entryList(QDir::Files);
    ASSERT_FALSE(inputs.isEmpty()) << corpus.path().toStdString();
    for (const QString& name : inputs) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(brelt::fuzz::storedRecordInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                 static_cast<std::size_t>(bytes.size())),
                  "")
            << name.toStdString();
    }
}

// The seeds reach every reader, so a reader that refuses even its seed shows up here.
TEST(StoredRecordsFuzzCorpus, SeedsAreReadableRecords) {
    const QDir corpus(QStringLiteral(BRELT_SOURCE_DIR "/fuzz/corpus/stored_records_fuzz"));
    for (const QString& name : corpus.entryList(QDir::Files)) {
        if (name.startsWith(u"crash-")) continue;
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        bool read = false;
        brelt::fuzz::storedRecordInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                       static_cast<std::size_t>(bytes.size()), &read);
        EXPECT_TRUE(read) << name.toStdString();
    }
}

}  // namespace
