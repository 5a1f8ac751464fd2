#include <gtest/gtest.h>

#include "state/conversation_store.h"
#include "state_fixtures.h"
#include "support/coro.h"
#include "support/state_seed.h"

#include <memory>
#include <optional>

using brelt::test::await;
using namespace state_test;
using A = StateSeed;
namespace json = boost::json;

namespace {

QString storePath() { return conversation_store::pathBeside(prefsPath()); }
DataProtection protection() { return DataProtection(prefsFolder() + "/workspace_preferences.key"); }

class ConversationStore : public ::testing::Test {
protected:
    static std::unique_ptr<PellivaneState> started() {
        auto state = std::make_unique<PellivaneState>();
        await(state->initialise());
        state->assistantState().updateAssistantPreference("offline");
        EXPECT_TRUE(A::waitForSaves(*state));
        return state;
    }
    static void ask(PellivaneState& state, const QString& question) {
        await(state.assistantState().sendAssistant(question));
        ASSERT_TRUE(A::waitForSaves(state));
    }
    static QStringList questions(const PellivaneState& state) {
        QStringList asked;
        for (const AssistantChatMessage& m : state.assistantState().assistantMessages())
            if (m.role == u"user") asked << m.body;
        return asked;
    }
    static QStringList storedQuestions() {
        QStringList asked;
        const json::object snapshot = storedSnapshot();
        for (const json::value& m : snapshot.at("assistant").as_array())
            if (m.at("role").as_string() == "user")
                asked << QString::fromUtf8(m.at("body").as_string().c_str());
        return asked;
    }
    static void addJob(PellivaneState& state, const QString& id) {
        QList<JobItem> jobs = state.jobs();
        jobs << job(id, "Boiler service " + id);
        A::load(state, {{"jobs", seedRecords(jobs)}});
    }
};

// A question that changes no record leaves the preference file alone and writes the store;
// the next start reads the conversation back, and so does the start after a question asked
// straight after a start. A record change writes the whole workspace with the conversation in
// it, as older versions read it.
TEST_F(ConversationStore, AQuestionThatChangesNoRecordWritesTheStoreAlone) {
    {
        auto state = started();
        const int rewrites = A::store(*state)->rewritesStarted();
        ask(*state, "what's on today");
        EXPECT_EQ(A::store(*state)->rewritesStarted(), rewrites);
        EXPECT_TRUE(QFileInfo::exists(storePath()));
        EXPECT_EQ(storedQuestions(), QStringList());
    }
    {
        auto state = started();
        EXPECT_EQ(questions(*state), QStringList{"what's on today"});
        // The reply came back with it.
        EXPECT_EQ(state->assistantState().assistantMessages().last().role, u"assistant");
        const int rewrites = A::store(*state)->rewritesStarted();
        ask(*state, "who is on the boiler job");
        EXPECT_EQ(A::store(*state)->rewritesStarted(), rewrites);

        addJob(*state, "job-7");
        ask(*state, "list my jobs");
        EXPECT_EQ(A::store(*state)->rewritesStarted(), rewrites + 1);
        EXPECT_EQ(storedQuestions(),
                  (QStringList{"what's on today", "who is on the boiler job", "list my jobs"}));
    }
    auto state = started();
    EXPECT_EQ(questions(*state),
              (QStringList{"what's on today", "who is on the boiler job", "list my jobs"}));
    EXPECT_EQ(state->jobs().size(), 1);
}

// The file and the store as a stop at any moment could leave them: each write replaces one
// file whole, so a stop leaves them as some write before it left them. Whatever the order of
// the store's writes and the workspace's, and after a write by an older version that knows no
// store, the next start shows every question asked up to the stop.
TEST_F(ConversationStore, AStopBetweenAnyTwoWritesLosesNoQuestion) {
    struct Disk {
        QByteArray file;
        std::optional<QByteArray> store;
        QStringList asked;
    };
    QList<Disk> disks;
    QStringList asked;
    const auto keep = [&] {
        Disk disk;
        EXPECT_TRUE(readWholeFile(prefsPath(), disk.file));
        QByteArray store;
        if (readWholeFile(storePath(), store)) disk.store = store;
        disk.asked = asked;
        disks << disk;
    };
    {
        auto state = started();
        // Each question's write: the whole workspace, or the store alone.
        const auto question = [&](const QString& text, bool whole) {
            const int rewrites = A::store(*state)->rewritesStarted();
            ask(*state, text);
            EXPECT_EQ(A::store(*state)->rewritesStarted() - rewrites, whole ? 1 : 0) << text.toStdString();
            asked << text;
            keep();
        };
        question("what's on today", false);  // over the first snapshot
        addJob(*state, "job-1");
        question("who is on job-1", true);        // the store still follows the first
        question("what's due this week", false);  // over the second snapshot
        question("show my schedule", false);
        addJob(*state, "job-2");
        question("who is on job-2", true);
        question("list my teams", false);  // over the third snapshot
    }
    {
        // An older version, which knows no store, reads the workspace without the last
        // question and writes it with a question of its own and no stamp.
        json::object snapshot = storedSnapshot();
        snapshot.erase(kSnapshotStampKey);
        const auto added = [](json::array& messages) {
            json::value older = messages.back();
            older.as_object()["id"] = "chat-older";
            older.as_object()["role"] = "user";
            older.as_object()["body"] = "asked in an older version";
            messages.push_back(older);
        };
        added(snapshot.at("assistant").as_array());
        for (json::value& conversation : snapshot.at("assistantConversations").as_array())
            if (conversation.at("id") == snapshot.at("selectedAssistantConversationId"))
                added(conversation.at("messages").as_array());
        json::object prefs = readPrefs();
        prefs["pellivane.state"] =
            protection().protect(QByteArray::fromStdString(json::serialize(snapshot))).toStdString();
        writePrefs(prefs);
        asked.removeLast();
        asked << "asked in an older version";
        keep();
    }
    {
        auto state = started();
        EXPECT_EQ(questions(*state).join(" | ").toStdString(), asked.join(" | ").toStdString());
        ask(*state, "and now");
        asked << "and now";
        keep();
    }
    ASSERT_EQ(disks.size(), 8);
    for (const Disk& disk : disks) {
        QFile::remove(storePath());
        writeFileAtomically(prefsPath(), disk.file, "write");
        if (disk.store) writeFileAtomically(storePath(), *disk.store, "write");
        auto state = started();
        EXPECT_EQ(questions(*state).join(" | ").toStdString(), disk.asked.join(" | ").toStdString());
        EXPECT_FALSE(state->storageNotice().has_value());
    }
}

// A store that cannot be opened is set aside with a notice that says where, and the
// conversations stand as the workspace last held them.
TEST_F(ConversationStore, AnUnreadableStoreIsKeptAsideAndTheWorkspaceConversationsStand) {
    {
        auto state = started();
        addJob(*state, "job-1");
        ask(*state, "who is on job-1");
        ask(*state, "what's on today");
    }
    QByteArray sealed;
    ASSERT_TRUE(readWholeFile(storePath(), sealed));
    sealed[sealed.size() - 3] = sealed[sealed.size() - 3] == 'A' ? 'B' : 'A';
    writeFileAtomically(storePath(), sealed, "write");

    auto state = started();
    EXPECT_EQ(questions(*state), QStringList{"who is on job-1"});
    const QStringList copies = QDir(prefsFolder()).entryList({"*unreadable-conversations*"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    QByteArray kept;
    ASSERT_TRUE(readWholeFile(prefsFolder() + '/' + copies.first(), kept));
    EXPECT_EQ(kept, sealed);
    ASSERT_TRUE(state->storageNotice().has_value());
    EXPECT_TRUE(state->storageNoticeText().startsWith(
        "Brelt could not read your latest assistant conversations, so it opened them as last saved"));
}

TEST(ConversationStoreKeys, EveryKeyItHoldsIsASnapshotKey) {
    int held = 0;
    for (const SnapshotKeyRow& row : snapshotKeyTable()) held += conversation_store::holdsKey(row.key);
    EXPECT_EQ(held, 11);
    EXPECT_FALSE(conversation_store::holdsKey("jobs"));
}

}  // namespace
