/*
 * Loads records straight into a PellivaneState through StateSeed, then checks either the snapshot
 * built in memory or the one stored on disk. The first two tests look at the snapshot's shape and
 * text; the others call persist, which hands back a task that is awaited before the stored result
 * is judged. Those tests also await initialise before they load or write anything. Writes queue up
 * inside the state, so the order of load, persist and raiseGeneration decides what reaches the
 * file. The failure tests put an ordinary file where the preference folder belongs.
 */
#include <gtest/gtest.h>

#include "records/errors.h"
#include "platform/preference_file.h"
#include "support/state_seed.h"
#include "state_fixtures.h"
#include "support/coro.h"

using brelt::test::await;
using namespace state_test;
using A = StateSeed;
namespace json = boost::json;

namespace {

// Accepts lists of plain strings and lists of records alike, so one helper serves both. An entry
// that is neither a string nor an object with a string id throws, which fails the test.
QStringList ids(const json::array& list) {
    QStringList out;
    for (const auto& v : list)
        out << QString::fromStdString(std::string(v.is_string() ? v.as_string() : v.at("id").as_string()));
    return out;
}

// The upper bound is left out: numbered("m", 50, 150) runs from m50 to m149, 100 entries.
QStringList numbered(const QString& prefix, int from, int to) {
    QStringList out;
    for (int i = from; i < to; ++i) out << prefix + QString::number(i);
    return out;
}

// The growing lists are filled past their limits by known amounts, except one message thread that
// sits exactly on its limit. A missing cut and a cut that comes one entry too early would both
// show.
TEST(WorkspaceSnapshot, WritesEveryKeyInOrderAndCapsTheGrowingLists) {
    PellivaneState state;
    QStringList read;
    for (int i = 0; i < 300; ++i)
        read << (i % 30 == 0 ? "contact-message:c" + QString::number(i) : "job:" + QString::number(i));
    // Stored read marks come back with the others in reverse order: store them so.
    QStringList asStored;
    // The contact-message marks go first, oldest to newest. They come from i = 0, 30, ... 270,
    // which makes 10 of them and leaves 290 job marks.
    for (const QString& id : read)
        if (id.startsWith("contact-message:")) asStored << id;
    // The job marks follow from job:299 down to job:1.
    for (auto it = read.crbegin(); it != read.crend(); ++it)
        if (!it->startsWith("contact-message:")) asStored << *it;
    QList<TeamMessage> longThread, shortThread;
    for (int i = 0; i < 150; ++i) longThread << message("m" + QString::number(i), "hello");
    for (int i = 0; i < 100; ++i) shortThread << message("s" + QString::number(i), "hi");
    QList<AssistantChatMessage> messages;
    for (int i = 0; i < 130; ++i) messages << chat("c" + QString::number(i), "user", "q");
    QList<AssistantConversation> conversations;
    // Five more than the 50 the snapshot keeps. Index 0 stands for the newest conversation, so the
    // cut has to come off the end here, unlike in the message lists.
    for (int i = 0; i < 55; ++i) {
        AssistantConversation c;
        c.id = "conversation-" + QString::number(i);
        conversations << c;
    }
    A::load(state,
            {{"readNotificationIds", seedTexts(asStored)},
             {"directMessages", {{"long", seedRecords(longThread)}, {"short", seedRecords(shortThread)}}},
             {"assistant", seedRecords(messages)},
             {"assistantMemories", seedTexts(numbered("fact ", 0, 25))},
             {"assistantConversations", seedRecords(conversations)}});

    const json::object s = A::snapshot(state);
    // A Boost.JSON object keeps its members in insertion order, so this list shows the order in
    // which the snapshot writes them. The comparison fails on a moved key as well as on a missing
    // or extra one.
    QStringList keys;
    for (const auto& member : s) keys << QString::fromStdString(std::string(member.key()));
    EXPECT_EQ(keys, QStringList({"workspaceSyncPaused",
                                 "inboxItems",
                                 "inboxRequestHistory",
                                 "inboxSeenIds",
                                 "inboxPendingReadReceipts",
                                 "theme",
                                 "vimraAppearanceVersion",
                                 "accent",
                                 "compact",
                                 "reduceMotion",
                                 "highContrast",
                                 "textScale",
                                 "showWeekends",
                                 "scheduleStartHour",
                                 "scheduleEndHour",
                                 "scheduleReminders",
                                 "teamNotifications",
                                 "jobNotifications",
                                 "weekStartsOn",
                                 "defaultPrivacy",
                                 "contactVisibility",
                                 "contactVisibilityScopes",
                                 "blockedContactIds",
                                 "assistantPreference",
                                 "assistantModelPreference",
                                 "assistantOfflineFallback",
                                 "assistantUploadNoticeDismissed",
                                 "readNotificationIds",
                                 "sessions",
                                 "jobs",
                                 "templates",
                                 "templateCategories",
                                 "templateFavouriteIds",
                                 "teams",
                                 "storageDownloads",
                                 "libraryItems",
                                 "contacts",
                                 "personalCode",
                                 "personalCodeToken",
                                 "previousPersonalCodeToken",
                                 "incomingContactRequests",
                                 "incomingTeamRequests",
                                 "networkRequestOutbox",
                                 "directMessages",
                                 "assistant",
                                 "assistantConversations",
                                 "selectedAssistantConversationId",
                                 "assistantCorrections",
                                 "assistantContext",
                                 "assistantMemories",
                                 "assistantPendingAction"}));
    EXPECT_EQ(s.at("vimraAppearanceVersion").as_int64(), 1);
    // With no pending action the key is still written, holding null.
    EXPECT_TRUE(s.at("assistantPendingAction").is_null());

    // Read marks: the 10 contact-message ids in the order added, then the 250 newest others.
    const QStringList storedRead = ids(s.at("readNotificationIds").as_array());
    // Of the 290 job marks, 40 are dropped: job:1 to job:41, where 30 is a contact mark and does
    // not count. The size is asserted first because the checks below index into the list.
    ASSERT_EQ(storedRead.size(), 260);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(storedRead[i], "contact-message:c" + QString::number(i * 30));
    EXPECT_EQ(storedRead[10], "job:299");
    EXPECT_FALSE(storedRead.contains("job:1"));  // among the oldest, dropped

    // 150 messages lose their first 50, while the thread of exactly 100 stays whole.
    EXPECT_EQ(ids(s.at("directMessages").at("long").as_array()), numbered("m", 50, 150));
    EXPECT_EQ(ids(s.at("directMessages").at("short").as_array()), numbered("s", 0, 100));
    // Appended lists keep their newest entries; the conversation list holds the newest first.
    EXPECT_EQ(ids(s.at("assistant").as_array()), numbered("c", 10, 130));
    EXPECT_EQ(ids(s.at("assistantMemories").as_array()), numbered("fact ", 5, 25));
    EXPECT_EQ(ids(s.at("assistantConversations").as_array()), numbered("conversation-", 0, 50));
    // Memory keeps everything.
    EXPECT_EQ(state.assistantState().assistantMessages().size(), 130);
    EXPECT_EQ(state.readNotificationIds().size(), 300);
}

// json::serialize over the snapshot object is the reference, and the fast text must match it
// character for character. The titles carry quotes, which need escaping, and a letter outside
// ASCII, so a difference in how either is encoded shows up.
TEST(WorkspaceSnapshot, TheFastEncodingGivesExactlyTheSnapshotText) {
    PellivaneState state;
    await(state.initialise());
    QList<JobItem> jobs;
    for (int i = 0; i < 700; ++i)
        jobs << job("job-" + QString::number(i), QString::fromUtf8("Zoë \"%1\"").arg(i));
    TeamSpace team;
    team.id = "team-1";
    team.ownerEmail = "o@example.com";
    team.messages = {message("m1", "hello")};
    A::load(state, {{"jobs", seedRecords(jobs)}, {"teams", seedRecords(QList{team})}});
    EXPECT_EQ(A::snapshotText(state), json::serialize(A::snapshot(state)));
}

// The first state lives in its own block and is destroyed before the second one starts. What the
// second one knows can then only have come from storage.
TEST(WorkspaceSnapshot, SecretsAreStoredProtectedAndComeBackAfterARestart) {
    const QString token = "f00dfeedf00dfeedf00dfeedf00dfeedf00dfeedf00dfeed";
    {
        PellivaneState state;
        await(state.initialise());
        A::load(state,
                {{"personalCodeToken", json_write::text(token)},
                 {"theme", "plum"},
                 {"jobs", seedRecords(QList{job("job-1", "Roof check"), job("job-2", "Fire doors")})}});
        await(A::persist(state));
    }
    // The raw bytes are searched without any decoding, so a token or job title left in plain text
    // would be found. The profile check shows that the file does hold readable content and that
    // the search works on it.
    QByteArray raw;
    ASSERT_TRUE(readWholeFile(prefsPath(), raw));
    EXPECT_FALSE(raw.contains(token.toUtf8()));
    EXPECT_FALSE(raw.contains("Fire doors"));
    EXPECT_TRUE(raw.contains("Local Workspace"));  // the profile stays plain

    PellivaneState restarted;
    await(restarted.initialise());
    EXPECT_EQ(restarted.personalCodeToken(), token);
    EXPECT_EQ(restarted.settingsState().theme(), QString("plum"));
    ASSERT_EQ(restarted.jobs().size(), 2);
    EXPECT_EQ(restarted.jobs()[1].title, QString("Fire doors"));
    // A notice here would mean that the restart had something to report about the stored
    // workspace.
    EXPECT_FALSE(restarted.storageNotice().has_value());
}

TEST(WorkspaceSnapshot, ChangesDuringAResetStayInMemory) {
    PellivaneState state;
    await(state.initialise());
    // Counted after initialise, so a rewrite begun by the start itself is not mistaken for one
    // begun by persist.
    const int writes = A::store(state)->rewritesStarted();
    A::load(state, {{"jobs", seedRecords(QList{job("job-1", "Not written")})}});
    A::setResetFlags(state, true, false);
    auto pending = A::persist(state);
    // The task must already be finished when persist returns. Checking this before the await
    // matters, since any task that completes would be ready afterwards.
    EXPECT_TRUE(pending.isReady());
    await(std::move(pending));
    EXPECT_EQ(A::store(state)->rewritesStarted(), writes);
}

// The first write has already begun with job-1 when the generation is raised, and the second is
// still waiting behind it. The second must then finish without an error but leave job-1 in the
// file.
TEST(WorkspaceSnapshot, AWriteQueuedBeforeTheGenerationChangedWritesNothing) {
    PellivaneState state;
    await(state.initialise());
    A::load(state, {{"jobs", seedRecords(QList{job("job-1", "Kept")})}});
    auto first = A::persist(state);
    A::load(state, {{"jobs", seedRecords(QList{job("job-2", "Dropped")})}});
    auto second = A::persist(state);
    A::raiseGeneration(state);
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(ids(storedSnapshot().at("jobs").as_array()), QStringList{"job-1"});

    // Writes made under the new generation go through again.
    auto third = A::persist(state);
    // Memory still holds job-2, because raising the generation dropped only the queued write.
    // Persisting again stores it without another load.
    await(std::move(third));
    EXPECT_EQ(ids(storedSnapshot().at("jobs").as_array()), QStringList{"job-2"});
}

TEST(WorkspaceSnapshot, AFailedWriteReachesTheCallerAndTheChainGoesOn) {
    PellivaneState state;
    await(state.initialise());
    // A file where the preference folder was makes every write fail.
    ASSERT_TRUE(QDir(prefsFolder()).removeRecursively());
    // Opening for writing creates an empty file under the folder's name, so no path below it can
    // be opened or created.
    QFile blocker(prefsFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    A::load(state, {{"jobs", seedRecords(QList{job("job-1", "Roof check")})}});
    try {
        await(A::persist(state));
        FAIL() << "the failed write must be reported";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(
            error.message(),
            QString("Brelt could not save your workspace. Check that the disk has space and try again."));
    }

    // With the blocking file gone, the same state can write again and has to bring the folder back
    // itself. The job was not loaded a second time, so the failed write must have left it in
    // memory.
    ASSERT_TRUE(QFile::remove(prefsFolder()));
    await(A::persist(state));
    EXPECT_EQ(ids(storedSnapshot().at("jobs").as_array()), QStringList{"job-1"});
}

// The list grows by one job per round, so the snapshot due after round i holds i + 1 jobs. Writing
// each of them would mean 1000 runs for one final result.
TEST(WorkspaceSnapshot, ABurstOfChangesIsCoalescedAndEveryCallerIsAnswered) {
    PellivaneState state;
    await(state.initialise());
    const int runsBefore = A::persistRuns(state);
    std::vector<QCoro::Task<void>> writes;
    QList<JobItem> jobs;
    for (int i = 0; i < 1000; ++i) {
        jobs.append(job("job-" + QString::number(i), "Job " + QString::number(i)));
        A::load(state, {{"jobs", seedRecords(jobs)}});
        writes.push_back(A::persist(state));
    }
    // Each task is awaited, including those whose change was covered by another caller's run. One
    // that was never completed would hang here.
    for (auto& write : writes) await(std::move(write));
    // Two runs are enough: one that may have begun with the first change, and one for what came in
    // while it was under way. The count of 1000 stored jobs then shows that the last run took the
    // newest state.
    EXPECT_LE(A::persistRuns(state) - runsBefore, 2);
    EXPECT_EQ(storedSnapshot().at("jobs").as_array().size(), 1000u);
}

TEST(WorkspaceSnapshot, EveryCallerOfAFailedCoalescedWriteLearnsOfTheFailure) {
    PellivaneState state;
    await(state.initialise());
    ASSERT_TRUE(QDir(prefsFolder()).removeRecursively());
    QFile blocker(prefsFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    std::vector<QCoro::Task<void>> writes;
    for (int i = 0; i < 50; ++i) writes.push_back(A::persist(state));
    int failures = 0;
    // Each task has its own try block, so one failure does not stop the count. A merged write that
    // told only its first caller would give 1 instead of 50, and an error of another type would
    // escape and fail the test.
    for (auto& write : writes) {
        try {
            await(std::move(write));
        } catch (const FileSystemError&) {
            ++failures;
        }
    }
    EXPECT_EQ(failures, 50);
}

}  // namespace
