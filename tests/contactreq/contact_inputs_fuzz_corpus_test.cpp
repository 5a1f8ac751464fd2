// Every committed input of the contact inputs fuzz target, seeds and reproducers alike, runs
// through the same checks as under the fuzzer.

#include "contact_inputs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

TEST(ContactInputsFuzzCorpus, MessagesCodesAndRepliesRead) {
    const QDir corpus(QStringLiteral(BRELT_SOURCE_DIR "/fuzz/corpus/contact_inputs_fuzz"));
    const QStringList inputs = corpus.entryList(QDir::Files);
    ASSERT_FALSE(inputs.isEmpty()) << corpus.path().toStdString();
    for (const QString& name : inputs) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(brelt::fuzz::contactInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                            static_cast<std::size_t>(bytes.size())),
                  "")
            << name.toStdString();
    }
}

}  // namespace
