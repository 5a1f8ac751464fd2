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

// Nothing here writes a number, null, an object or a list, but a file may hold one: it is a
// key that is there (a reader must not take it for a missing one) and a rewrite keeps it.
TEST(PreferenceFile, ValuesThatAreNeitherTextNorFlagsArePresentAndSurviveRewrites) {
    const char* original = R"({"n":-12.5e3,"z":null,"o":{"a":[1,{"b\"q":"t\u00e9\n"},true,null],"e":{}},)"
                           R"("l":[],"big":18446744073709551615,"s":"text","f":false})";
    QDir().mkpath(QFileInfo(prefsPath()).absolutePath());
    {
        QFile file(prefsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(original);
    }
    {
        PreferenceStore store(prefsPath());
        for (const char* key : {"n", "z", "o", "l", "big"}) {
            SCOPED_TRACE(key);
            EXPECT_TRUE(store.contains(key));
            EXPECT_FALSE(store.getString(key).has_value());
            EXPECT_FALSE(store.getBool(key).has_value());
            EXPECT_FALSE(store.utf8Size(key).has_value());
        }
        EXPECT_EQ(store.getString("s"), QString("text"));
        await(store.setString("added", "new"));
        await(store.setString("n", "now text"));
    }
    boost::json::object expected = boost::json::parse(original).as_object();
    expected["added"] = "new";
    expected["n"] = "now text";
    EXPECT_EQ(readFileObject(prefsPath()), expected);
    EXPECT_EQ(PreferenceStore(prefsPath()).getString("n"), QString("now text"));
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

namespace {

QByteArray longText(qsizetype size, char salt) {
    QByteArray text(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        text[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 31 + salt) % 64];
    return text;
}

QByteArray readInPieces(const PreferenceStore& store, const QString& key) {
    QByteArray whole;
    EXPECT_TRUE(store.readUtf8(key, [&](QByteArrayView piece) { whole.append(piece); }));
    return whole;
}

// Long texts are left in the file and read from it when asked for, also after other keys
// were written (they are copied into the new file) and when the file is opened again. A
// long text that holds escapes past the point where it would be left in the file is read
// back and held as before.
TEST(PreferenceFile, LongTextsStayInTheFileAndReadBackExactly) {
    const QByteArray big = longText(2'500'000, 3);
    const QByteArray escapedTail = longText(1'300'000, 5);
    const QByteArray escaped = escapedTail + "\"\\" + "\xc3\xab";
    QDir().mkpath(QFileInfo(prefsPath()).absolutePath());
    {
        QFile file(prefsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"small\": \"x\", \"nested\": {\"big\": \"ignored\"}, \"big\": \"" + big +
                   "\", \"escaped\": \"" + escapedTail + "\\\"\\\\\\u00eb\", \"flag\": true, \"n\": 1}\n");
    }
    const auto check = [&](const PreferenceStore& store) {
        EXPECT_EQ(store.getUtf8("big"), big);
        EXPECT_EQ(readInPieces(store, "big"), big);
        EXPECT_EQ(store.utf8Size("big"), big.size());
        EXPECT_EQ(store.getUtf8("escaped"), escaped);
        EXPECT_EQ(readInPieces(store, "escaped"), escaped);
        EXPECT_EQ(store.getBool("flag"), true);
        // A number is no text, but it is there.
        EXPECT_TRUE(store.contains("n"));
        EXPECT_FALSE(store.getUtf8("n").has_value());
    };
    {
        PreferenceStore store(prefsPath());
        check(store);
        EXPECT_EQ(store.getString("small"), QString("x"));
        await(store.setString("small", "y"));
        check(store);
        await(store.setString("small", "z"));
        check(store);
        const auto object = readFileObject(prefsPath());
        EXPECT_EQ(object.at("big").as_string(), std::string_view(big.constData(), std::size_t(big.size())));
        EXPECT_EQ(object.at("small").as_string(), "z");
    }
    PreferenceStore reopened(prefsPath());
    check(reopened);
    EXPECT_EQ(reopened.getString("small"), QString("z"));
}

// A long text written by its producer, with the bytes it knows last written over the
// placeholders it gave; an unfinished write leaves the file as it was.
class CountingStream : public PreferenceStream {
public:
    CountingStream(QByteArray text, bool fails) : text_(std::move(text)), fails_(fails) {}
    Patch writeTo(const std::function<void(QByteArrayView)>& write) const override {
        ++runs;
        write("????");
        for (qsizetype at = 4; at < text_.size(); at += 100'000) {
            if (fails_ && at > 500'000) throw FileSystemError(saveFailureMessage());
            write(QByteArrayView(text_).sliced(at, std::min<qsizetype>(100'000, text_.size() - at)));
        }
        return {0, text_.left(4)};
    }
    qint64 size() const override { return text_.size(); }
    mutable int runs = 0;

private:
    QByteArray text_;
    bool fails_;
};

TEST(PreferenceFile, StreamedTextsAreWrittenInPiecesAndThenReadFromTheFile) {
    const QByteArray text = longText(1'700'000, 9);
    {
        PreferenceStore store(prefsPath());
        auto stream = std::make_shared<CountingStream>(text, false);
        await(store.set({{"state", stream}, {"k", QByteArray("v")}}));
        EXPECT_EQ(stream->runs, 1);
        EXPECT_EQ(store.getUtf8("state"), text);
        await(store.setString("k", "w"));
        EXPECT_EQ(stream->runs, 1);  // copied from the file, not written again
        EXPECT_EQ(readFileObject(prefsPath()).at("state").as_string(),
                  std::string_view(text.constData(), std::size_t(text.size())));

        QByteArray before;
        ASSERT_TRUE(readWholeFile(prefsPath(), before));
        EXPECT_THROW(
            await(store.set({{"state", std::make_shared<CountingStream>(longText(1'700'000, 1), true)}})),
            FileSystemError);
        QByteArray after;
        ASSERT_TRUE(readWholeFile(prefsPath(), after));
        EXPECT_EQ(after, before);
        EXPECT_EQ(
            QDir(QFileInfo(prefsPath()).absolutePath()).entryList({"*.tmp-*"}, QDir::Files | QDir::Hidden),
            QStringList());
    }
    EXPECT_EQ(PreferenceStore(prefsPath()).getUtf8("state"), text);
}

}  // namespace
