/*
 * Checks that makeId joins a prefix, a dash and a microsecond count that keeps rising, and that
 * storagePathKey turns a path into one absolute, normalised spelling. The id tests run against the
 * same process-wide sequence, so the upper time bound leaves room for ids made by earlier tests.
 */
#include <gtest/gtest.h>

#include "record_test_support.h"
#include "records/record_ids.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <thread>
#include <vector>

namespace {

TEST(MakeId, PrefixDashAndCurrentMicroseconds) {
    // The clock is read on both sides of the call, so the number in the id has to fall between the
    // two readings.
    const qint64 before = RecordTime::nowUtc().microsecondsSinceEpoch();
    const QString id = makeId(u"team-job");
    const qint64 after = RecordTime::nowUtc().microsecondsSinceEpoch();
    const QRegularExpressionMatch match = QRegularExpression("^team-job-(\\d+)$").match(id);
    ASSERT_TRUE(match.hasMatch()) << id.toStdString();
    const qint64 micros = match.captured(1).toLongLong();
    EXPECT_GE(micros, before);
    // Ids made earlier in this process may have run ahead of the clock by a few microseconds.
    EXPECT_LE(micros, after + 1'000'000);
}

TEST(MakeId, NeverRepeatsWithinTheProcessEvenAcrossThreads) {
    constexpr int perThread = 20000;
    // The four lists exist before a thread starts, so the references stay valid and no list has
    // two writers.
    std::vector<QList<QString>> made(4);
    std::vector<std::thread> threads;
    for (auto& list : made)
        threads.emplace_back([&list] {
            for (int i = 0; i < perThread; ++i) list.append(makeId(u"job"));
        });
    for (auto& thread : threads) thread.join();
    QSet<QString> unique;
    for (const auto& list : made) {
        // mid(4) drops "job-" so that the rest compares as a number.
        for (qsizetype i = 1; i < list.size(); ++i)
            EXPECT_LT(list[i - 1].mid(4).toLongLong(), list[i].mid(4).toLongLong());
        for (const QString& id : list) unique.insert(id);
    }
    EXPECT_EQ(unique.size(), 4 * perThread);
}

TEST(StoragePathKey, AbsoluteNormalisedAndCaseKeptOffWindows) {
    const QString here = QDir::currentPath();
    struct Case {
        QString path;
        QString key;
    };
    // Dot segments and doubled slashes go, ".." stops at the root, and a relative or empty path
    // starts from the current directory.
    const Case cases[] = {
        {"/Data/Library/./a/../File.PDF", "/Data/Library/File.PDF"},
        {"/tmp//x/", "/tmp/x"},
        {"/../a", "/a"},
        {"/..", "/"},
        {"Rel/../Doc.txt", here + "/Doc.txt"},
        {"", here},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storagePathKey(c.path), c.key) << c.path.toStdString();
    }
    EXPECT_NE(storagePathKey("/a/File"), storagePathKey("/a/file"));
}

}  // namespace
