#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include "support/state_seed.h"
#include "state_fixtures.h"
#include "support/coro.h"

using brelt::test::await;
using namespace state_test;

namespace {

// Kills a writer at random moments in the middle of its writes; every time, the file that
// is left loads as a whole snapshot (the last one written, or the one before).
TEST(CrashSafety, AKilledWriterNeverLeavesABrokenFile) {
    int previousJobs = 0;
    for (int round = 0; round < 10; ++round) {
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("APPDATA", brelt::test::appDataDir() + "/data");
        writer.setProcessEnvironment(env);
        writer.start(QStringLiteral(BRELT_BIN_DIR "/state_write_burst"));
        ASSERT_TRUE(writer.waitForStarted(10000));
        ASSERT_TRUE(writer.waitForReadyRead(30000));
        ASSERT_TRUE(writer.readAll().startsWith("ready"));
        QTest::qWait(20 + QRandomGenerator::global()->bounded(200));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(10000));

        PellivaneState state;
        await(state.initialise());
        EXPECT_FALSE(state.storageNotice().has_value()) << state.storageNoticeText().toStdString();
        EXPECT_TRUE(QDir(prefsFolder()).entryList({"*unreadable*"}, QDir::Files).isEmpty());
        // Jobs are only ever appended, so a whole snapshot holds job-0 .. job-(n-1).
        const auto& jobs = state.jobs();
        for (int i = 0; i < jobs.size(); ++i) ASSERT_EQ(jobs[i].id, QStringLiteral("job-%1").arg(i));
        EXPECT_GE(jobs.size(), previousJobs);
        previousJobs = int(jobs.size());
    }
    EXPECT_GT(previousJobs, 0);
}

}  // namespace

namespace {

TEST(CrashSafety, TemporaryFilesOfAKilledWriterAreCleared) {
    QDir().mkpath(prefsFolder());
    QFile leftover(prefsPath() + ".tmp-5eed");
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("{\"pellivane.state\":\"half");
    leftover.close();
    PellivaneState state;
    await(state.initialise());
    EXPECT_FALSE(QFileInfo::exists(prefsPath() + ".tmp-5eed"));
    EXPECT_TRUE(QFileInfo::exists(prefsPath()));
}

}  // namespace
