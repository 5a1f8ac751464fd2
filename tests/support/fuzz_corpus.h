#pragma once

// Replays every committed input of a fuzz target (seeds and reproducers alike) through the
// target's own checks, which answer "" when an input is handled as the fuzzer expects.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

namespace brelt::test {

// Hands visit(name, data, size) every committed input of the target: its fuzz corpus, then
// the large inputs kept out of that corpus (tests/fixtures/fuzz_replay/<target>), which would
// slow every round of the fuzzer to a crawl but must go on being read as they were. With
// seedsOnly the reproducers the fuzzer once failed on (kept as "crash-…") are passed over.
template <typename Visit>
void forEachFuzzInput(const QString& target, Visit visit, bool seedsOnly = false) {
    const QDir corpus(QStringLiteral(BRELT_SOURCE_DIR "/fuzz/corpus/") + target);
    ASSERT_FALSE(corpus.entryList(QDir::Files).isEmpty()) << corpus.path().toStdString();
    const QDir heavy(QStringLiteral(BRELT_FIXTURES_DIR "/fuzz_replay/") + target);
    for (const QDir& folder : {corpus, heavy}) {
        for (const QString& name : folder.entryList(QDir::Files)) {
            if (seedsOnly && name.startsWith(u"crash-")) continue;
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            const QByteArray bytes = file.readAll();
            visit(name, reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                  static_cast<std::size_t>(bytes.size()));
        }
    }
}

template <typename Check>
void replayFuzzCorpus(const QString& target, Check check) {
    forEachFuzzInput(target, [&](const QString& name, const std::uint8_t* data, std::size_t size) {
        EXPECT_EQ(check(data, size), "") << target.toStdString() << "/" << name.toStdString();
    });
}

// The seeds are the inputs that reach the readers, so a seed a reader no longer reads shows
// up here: readable(name) says whether the target should report the seed as read.
template <typename Read, typename Readable>
void replayFuzzSeeds(const QString& target, Read read, Readable readable) {
    forEachFuzzInput(
        target,
        [&](const QString& name, const std::uint8_t* data, std::size_t size) {
            bool wasRead = false;
            read(data, size, &wasRead);
            EXPECT_EQ(wasRead, readable(name)) << target.toStdString() << "/" << name.toStdString();
        },
        true);
}

}  // namespace brelt::test
