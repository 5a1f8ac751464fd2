#pragma once

// Replays every committed input of a fuzz target (seeds and reproducers alike) through the
// target's own checks, which answer "" when an input is handled as the fuzzer expects.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

namespace brelt::test {

template <typename Check>
void replayFuzzCorpus(const QString& target, Check check) {
    const QDir corpus(QStringLiteral(BRELT_SOURCE_DIR "/fuzz/corpus/") + target);
    const QStringList inputs = corpus.entryList(QDir::Files);
    ASSERT_FALSE(inputs.isEmpty()) << corpus.path().toStdString();
    for (const QString& name : inputs) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(check(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                        static_cast<std::size_t>(bytes.size())),
                  "")
            << name.toStdString();
    }
}

}  // namespace brelt::test
