#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

#include <boost/json.hpp>

#include "platform/atomic_file.h"
#include "platform/preference_file.h"
#include "records/errors.h"
#include "support/coro.h"
#include "support/temp_app_data.h"

using brelt::test::await;

namespace {

QString prefsPath() {
    return brelt::test::appDataDir() + "/data/Trusko/Pellivane/workspace_preferences.json";
}

boost::json::object readFileObject(const QString& path) {
    QByteArray bytes;
    EXPECT_TRUE(readWholeFile(path, bytes));
    return boost::json::parse(bytes.toStdString()).as_object();
}

TEST(PreferenceFile, WritesCreateTheFolderAndKeepEveryKey) {
    {
        PreferenceStore store(prefsPath());
        EXPECT_FALSE(store.getString("a").has_value());
        await(store.setString("a", "Zoë"));
        await(store.setBool("flag", true));
        await(store.set({{"b", QByteArray("bytes")}, {"a", std::monostate{}}}));
    }
    const auto object = readFileObject(prefsPath());
    EXPECT_FALSE(object.contains("a"));
    EXPECT_EQ(object.at("flag").as_bool(), true);
    EXPECT_EQ(object.at("b").as_string(), "bytes");
    // Reopened (nothing else holds the copy): read from the file.
    PreferenceStore reopened(prefsPath());
    EXPECT_EQ(reopened.getString("b"), QString("bytes"));
    EXPECT_EQ(reopened.getBool("flag"), true);
    EXPECT_EQ(reopened.getBool("b"), std::nullopt);  // a text is not a boolean
}

TEST(PreferenceFile, HandlesShareOneCopy) {
    PreferenceStore first(prefsPath());
    PreferenceStore second(prefsPath());
    auto pending = first.setString("vimra.training.v1.x", "progress");
    EXPECT_EQ(second.getString("vimra.training.v1.x"), QString("progress"));  // before the write lands
    await(std::move(pending));
}

TEST(PreferenceFile, MissingEmptyOrNonObjectFilesReadAsNoKeys) {
    for (const QByteArray& content : {QByteArray(), QByteArray("  \n"), QByteArray("[1,2]")}) {
        QDir().mkpath(QFileInfo(prefsPath()).absolutePath());
        QFile file(prefsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        PreferenceStore store(prefsPath());
        EXPECT_FALSE(store.contains("anything"));
    }
}

TEST(PreferenceFile, UnreadableFileIsCopiedAsideBeforeTheFirstWrite) {
    QDir().mkpath(QFileInfo(prefsPath()).absolutePath());
    QFile file(prefsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"pellivane.state\": \"half a fi");
    file.close();

    PreferenceStore store(prefsPath());
    await(store.setString("k", "v"));
    const QString backup = store.unreadableBackupPath();
    ASSERT_FALSE(backup.isEmpty());
    EXPECT_EQ(QFileInfo(backup).absolutePath(), QFileInfo(prefsPath()).absolutePath());
    QByteArray kept;
    ASSERT_TRUE(readWholeFile(backup, kept));
    EXPECT_EQ(kept, QByteArray("{\"pellivane.state\": \"half a fi"));
    EXPECT_EQ(readFileObject(prefsPath()).at("k").as_string(), "v");
}

#ifndef Q_OS_WIN
// An unreadable file whose copy cannot be written (a nearly full disk: every write that
// grows a file past the limit fails) is never replaced: each rewrite fails until a copy
// is kept, and the first one after that keeps it and goes on.
TEST(PreferenceFile, AnUnreadableFileWithoutACopyIsNeverReplaced) {
    QDir().mkpath(QFileInfo(prefsPath()).absolutePath());
    const QByteArray original = "{\"pellivane.state\": \"" + QByteArray(300 * 1024, 'x');
    {
        QFile file(prefsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = 96 * 1024;
    setrlimit(RLIMIT_FSIZE, &limited);

    PreferenceStore store(prefsPath());
    EXPECT_TRUE(store.unreadableBackupFailed());
    EXPECT_THROW(await(store.setString("k", "v")), FileSystemError);
    setrlimit(RLIMIT_FSIZE, &previous);
    QByteArray onDisk;
    ASSERT_TRUE(readWholeFile(prefsPath(), onDisk));
    EXPECT_EQ(onDisk, original);

    await(store.setString("k", "w"));
    EXPECT_FALSE(store.unreadableBackupFailed());
    QByteArray kept;
    ASSERT_TRUE(readWholeFile(store.unreadableBackupPath(), kept));
    EXPECT_EQ(kept, original);
    EXPECT_EQ(readFileObject(prefsPath()).at("k").as_string(), "w");
}
#endif

TEST(PreferenceFile, FailedWriteIsReportedAndTheChangeStaysInMemory) {
    // A file where the folder should be makes every write fail.
    const QString blocked = brelt::test::appDataDir() + "/blocked";
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PreferenceStore store(blocked + "/prefs.json");
    try {
        await(store.setString("k", "v"));
        FAIL() << "the write should fail";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.message(), saveFailureMessage());
    }
    EXPECT_EQ(store.getString("k"), QString("v"));
}

TEST(PreferenceFile, ABurstOfChangesNeedsAtMostTwoRewrites) {
    PreferenceStore store(prefsPath());
    std::vector<QCoro::Task<void>> writes;
    for (int i = 0; i < 200; ++i) writes.push_back(store.setString("k", QString::number(i)));
    for (auto& write : writes) await(std::move(write));
    EXPECT_LE(store.rewritesStarted(), 2);
    EXPECT_EQ(readFileObject(prefsPath()).at("k").as_string(), "199");
}

}  // namespace

namespace {

TEST(PreferenceFile, EscapesEveryCharacterThatJsonRequires) {
    QString awkward = QString::fromUtf8("quote \" back \\ tab \t nl \n cr \r bell \x07 unit \x1f Zoë — ");
    awkward += awkward.repeated(3);  // long enough for the word-at-a-time scan
    {
        PreferenceStore store(prefsPath());
        await(store.setString("k", awkward));
    }
    EXPECT_EQ(readFileObject(prefsPath()).at("k").as_string(), awkward.toStdString());
    PreferenceStore reopened(prefsPath());
    EXPECT_EQ(reopened.getString("k"), awkward);
}

}  // namespace
