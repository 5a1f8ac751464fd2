/*
 * Feeds good, damaged and outdated preference files through the real start-up read, then checks
 * the resulting workspace, the notice shown and what the disk holds afterwards. Tests write the
 * stored data first, build a state, await its initialisation and compare the live object with the
 * files. They share one data folder, so the table-driven tests remove it before each case; a
 * leftover file could otherwise be loaded or counted as a kept copy. The last group, built
 * everywhere but on Windows, caps the size of files to make writes fail.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <csignal>
#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

#include <functional>
#include <memory>

#include "state/workspace_preferences.h"
#include "support/state_seed.h"
#include "state_fixtures.h"
#include "support/coro.h"

using brelt::test::await;
using namespace state_test;
using A = StateSeed;
namespace json = boost::json;

namespace {

// The state is a QObject, as QSignalSpy requires, and can be neither copied nor moved, so it is
// handed back by pointer.
std::unique_ptr<PellivaneState> started() {
    auto state = std::make_unique<PellivaneState>();
    await(state->initialise());
    return state;
}

// The snapshot has to be on disk before the state starts, because initialisation is what reads it.
std::unique_ptr<PellivaneState> loadSnapshot(const std::string& snapshotJson) {
    writePlainSnapshot(snapshotJson);
    return started();
}

// Keeps the order of the templates, so comparing with a list checks the order as well as the ids.
QStringList templateIds(const PellivaneState& s) {
    QStringList ids;
    for (const auto& t : s.templates()) ids << t.id;
    return ids;
}

// Matches the part of the name that workspace and profile copies have in common, so a count of one
// also proves that no second copy was made. A missing folder gives an empty list.
QStringList unreadableCopies() { return QDir(prefsFolder()).entryList({"*unreadable*"}, QDir::Files); }

TEST(StartupLoad, AnEmptyPreferenceFileGivesTheFreshWorkspaceWrittenOnce) {
    PellivaneState state;
    // Attached before initialisation, since a spy records just the signals sent after it is made.
    // One signal is expected for the whole start-up, however many parts of the state it fills.
    QSignalSpy spy(&state, &PellivaneState::changed);
    await(state.initialise());
    EXPECT_TRUE(state.initialised());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(templateIds(state), QStringList({"template-risk", "template-compliance"}));
    EXPECT_EQ(state.templateCategories(), QStringList{"General"});
    ASSERT_EQ(state.assistantState().assistantConversations().size(), 1);
    const auto& conversation = state.assistantState().assistantConversations().first();
    EXPECT_EQ(conversation.title, QString("New conversation"));
    EXPECT_EQ(state.assistantState().selectedAssistantConversationId(), conversation.id);
    ASSERT_EQ(conversation.messages.size(), 1);
    EXPECT_EQ(conversation.messages.first().id, QString("assistant-welcome"));
    EXPECT_TRUE(
        conversation.messages.first().body.startsWith(QString::fromUtf8("Hi \u2014 I\u2019m Brelt.")));
    EXPECT_TRUE(state.personalCode().startsWith("QDU-"));
    EXPECT_GE(state.personalCodeToken().size(), 20);
    // The templates, the conversation and the personal code reach the disk in one write, not one
    // write for each part.
    EXPECT_EQ(A::store(state)->rewritesStarted(), 1);
    EXPECT_EQ(QString::fromStdString(std::string(storedSnapshot().at("personalCode").as_string())),
              state.personalCode());
}

TEST(StartupLoad, TheBuiltInTemplatesAreExactlyAsShipped) {
    const auto templates = builtInJobTemplates();
    ASSERT_EQ(templates.size(), 2);
    const auto& risk = templates[0];
    EXPECT_EQ(risk.name, QString("Site risk assessment"));
    ASSERT_EQ(risk.sections.size(), 2);
    EXPECT_TRUE(risk.sections[0].numbered);
    EXPECT_EQ(risk.sections[0].fields[2].options, QList<QString>({"Low", "Moderate", "High", "Critical"}));
    EXPECT_EQ(risk.sections[1].fields[3].columns,
              QList<QString>({"Finding", "Action required", "Owner", "Target date"}));
    EXPECT_EQ(risk.sections[1].fields[3].rowCount, 4);
    EXPECT_FALSE(risk.updatedAt.has_value());
    const auto& compliance = templates[1];
    EXPECT_FALSE(compliance.sections[0].numbered);
    EXPECT_EQ(compliance.sections[0].fields.size(), 5);
    EXPECT_EQ(compliance.description,
              QString("Record evidence, compliance status, exceptions and follow-up responsibilities."));
}

// A snapshot holds just the keys its case is about; the rest of the state comes from defaults,
// which is why a case can be a single key long.
struct DecodeCase {
    const char* name;
    std::string snapshot;
    std::function<void(PellivaneState&)> check;
};

TEST(StartupLoad, TheDecodeTableClampsAndMigrates) {
    const std::vector<DecodeCase> cases = {
        {"text scale above the range", R"({"textScale":3})",
         [](PellivaneState& s) { EXPECT_EQ(s.settingsState().textScale(), 2.0); }},
        {"text scale below the range", R"({"textScale":0.5})",
         [](PellivaneState& s) { EXPECT_EQ(s.settingsState().textScale(), 1.0); }},
        {"hours clamped in turn", R"({"scheduleStartHour":23,"scheduleEndHour":10})",
         [](PellivaneState& s) {
             // The start is clamped first, 23 to 22, and the end is then raised from 10 to 23, one
             // past the clamped start. Measured from the unclamped 23 it would have come out as
             // 24.
             EXPECT_EQ(s.settingsState().scheduleStartHour(), 22);
             EXPECT_EQ(s.settingsState().scheduleEndHour(), 23);
         }},
        {"end hour defaults and is clamped after the start", R"({"scheduleStartHour":21})",
         [](PellivaneState& s) { EXPECT_EQ(s.settingsState().scheduleEndHour(), 22); }},
        {"green accent of an older version", R"({"accent":"green"})",
         [](PellivaneState& s) {
             // Without a version mark, green is taken as the old default and replaced. The new
             // accent and the mark are stored together during start-up, so the next start sees
             // version 1 and leaves a green chosen later alone, as the next case shows.
             EXPECT_EQ(s.settingsState().accent(), QString("terracotta"));
             const auto stored = storedSnapshot();
             EXPECT_EQ(stored.at("accent").as_string(), "terracotta");
             EXPECT_EQ(stored.at("vimraAppearanceVersion").as_int64(), 1);
         }},
        {"green accent chosen under version 1 stays", R"({"accent":"green","vimraAppearanceVersion":1})",
         [](PellivaneState& s) { EXPECT_EQ(s.settingsState().accent(), QString("green")); }},
        {"unknown model preference", R"({"assistantModelPreference":"gpt-9"})",
         [](PellivaneState& s) {
             EXPECT_EQ(s.assistantState().assistantModelPreference(), QString("auto"));
         }},
        {"model preference of the wrong kind never fails", R"({"assistantModelPreference":7,"theme":"warm"})",
         [](PellivaneState& s) {
             // A number here falls back to "auto" without making the snapshot unreadable: the
             // theme beside it is still taken. A wrong value inside blockedContactIds, by
             // contrast, fails the whole read in a later test.
             EXPECT_EQ(s.assistantState().assistantModelPreference(), QString("auto"));
             EXPECT_EQ(s.settingsState().theme(), QString("warm"));
         }},
        {"known model preference", R"({"assistantModelPreference":"kessa"})",
         [](PellivaneState& s) {
             EXPECT_EQ(s.assistantState().assistantModelPreference(), QString("kessa"));
         }},
        {"assistant mode other than offline", R"({"assistantPreference":"gpt-5"})",
         [](PellivaneState& s) { EXPECT_EQ(s.assistantState().assistantPreference(), QString("gpt")); }},
        {"offline assistant mode", R"({"assistantPreference":"offline"})",
         [](PellivaneState& s) { EXPECT_EQ(s.assistantState().assistantPreference(), QString("offline")); }},
        {"sync paused only for true", R"({"workspaceSyncPaused":"yes"})",
         [](PellivaneState& s) { EXPECT_FALSE(s.workspaceSyncPaused()); }},
        {"download records need a text id and path",
         R"({"storageDownloads":[{"id":"d1","path":"/a"},{"path":"/b"},{"id":2,"path":"/c"},"x"]})",
         [](PellivaneState& s) {
             // Of the four entries just d1 has both fields as text: the second has no id, the
             // third has a number for one and the last is not a map. Bad entries are dropped one
             // by one and do not fail the list.
             ASSERT_EQ(s.storageDownloads().size(), 1);
             EXPECT_EQ(s.storageDownloads()[0].id, QString("d1"));
         }},
        {"inbox lists keep only their maps and texts",
         R"({"inboxItems":[{"id":"i1"},3],"inboxSeenIds":["a",1,"b"]})",
         [](PellivaneState& s) {
             EXPECT_EQ(s.inboxState().inboxItems().size(), 1);
             EXPECT_EQ(s.inboxState().inboxSeenIds(), QStringList({"a", "b"}));
         }},
        {"categories rebuilt: General first, trimmed, then template categories",
         R"({"templateCategories":[" Safety ","","General"],"templates":[{"id":"t1","name":"Audit","category":"Audits"}]})",
         [](PellivaneState& s) {
             // " Safety " is trimmed, the blank entry goes, the stored "General" is not repeated,
             // and "Audits" is added because template t1 uses it.
             EXPECT_EQ(s.templateCategories(), QStringList({"General", "Safety", "Audits"}));
             EXPECT_EQ(templateIds(s), QStringList{"t1"});
         }},
        {"a stored empty template list stays empty", R"({"templates":[],"templateCategories":["Safety"]})",
         [](PellivaneState& s) {
             // An empty list that is present counts as the user's own choice. The built-in
             // templates come in when the key is absent, as in the next case, so the reader must
             // tell the two apart.
             EXPECT_TRUE(s.templates().isEmpty());
             EXPECT_EQ(s.templateCategories(), QStringList({"General", "Safety"}));
         }},
        {"no stored templates installs the built-in ones", R"({"theme":"light"})",
         [](PellivaneState& s) {
             EXPECT_EQ(templateIds(s), QStringList({"template-risk", "template-compliance"}));
         }},
        {"unknown selected conversation selects the first",
         R"({"selectedAssistantConversationId":"gone","assistantConversations":[
             {"id":"conversation-2","title":"Roof","messages":[{"id":"m1","role":"user","body":"roof","sentAt":"2026-03-01T10:00:00.000"}]},
             {"id":"conversation-1","title":"Old","messages":[]}]})",
         [](PellivaneState& s) {
             // No conversation has the id "gone", so the first in stored order is selected,
             // whatever its number, and its messages become the current ones.
             EXPECT_EQ(s.assistantState().selectedAssistantConversationId(), QString("conversation-2"));
             ASSERT_EQ(s.assistantState().assistantMessages().size(), 1);
             EXPECT_EQ(s.assistantState().assistantMessages()[0].id, QString("m1"));
         }},
        {"selected id read in its text form",
         R"({"selectedAssistantConversationId":12,"assistantConversations":[
             {"id":"12","title":"x","messages":[]}]})",
         [](PellivaneState& s) {
             // The stored id is the number 12 while the conversation's id is the text "12"; they
             // match because the number is turned into text before the lookup.
             EXPECT_EQ(s.assistantState().selectedAssistantConversationId(), QString("12"));
             ASSERT_EQ(s.assistantState().assistantMessages().size(),
                       1);  // the empty conversation gets the welcome
             EXPECT_EQ(s.assistantState().assistantMessages()[0].id, QString("assistant-welcome"));
         }},
        {"corrections need a phrase and a correctable intent",
         R"({"assistantCorrections":[{"phrase":"book it","normalizedPhrase":"book it","intent":"schedule_create"},
             {"phrase":"","intent":"job_create"},{"phrase":"undo that","intent":"undo"}]})",
         [](PellivaneState& s) {
             // The first entry passes. The second fails on its empty phrase although its intent is
             // an ordinary one, and the third fails because "undo" cannot be corrected to.
             ASSERT_EQ(s.assistantState().assistantCorrections().size(), 1);
             EXPECT_EQ(s.assistantState().assistantCorrections()[0].intent, QString("schedule_create"));
         }},
        {"remembered facts keep the newest 20",
         R"({"assistantMemories":["f0","f1","f2","f3","f4","f5","f6","f7","f8","f9","f10","f11","f12","f13",
             "f14","f15","f16","f17","f18","f19","f20","f21"]})",
         [](PellivaneState& s) {
             // Facts are stored oldest first, so trimming 22 of them to 20 drops f0 and f1 from
             // the front.
             ASSERT_EQ(s.assistantState().assistantMemories().size(), 20);
             EXPECT_EQ(s.assistantState().assistantMemories().first(), QString("f2"));
             EXPECT_EQ(s.assistantState().assistantMemories().last(), QString("f21"));
         }},
        {"context gives the assistant focus", R"({"assistantContext":{"jobId":"job-7","sessionId":"s-2"}})",
         [](PellivaneState& s) {
             EXPECT_EQ(s.assistantState().assistantJobId(), std::optional<QString>("job-7"));
             EXPECT_EQ(s.assistantState().assistantSessionId(), std::optional<QString>("s-2"));
         }},
        {"a pending action that is not a map is none", R"({"assistantPendingAction":"create_job"})",
         [](PellivaneState& s) { EXPECT_FALSE(s.assistantState().assistantPendingAction().has_value()); }},
        {"read marks rebuilt in the order they were added",
         R"({"readNotificationIds":["contact-message:a","contact-message:b","job:3","job:2","job:1"]})",
         [](PellivaneState& s) {
             // The job marks are stored newest first and come back turned round, 3, 2, 1 to 1, 2,
             // 3, while the two contact-message marks stay ahead of them in their stored order.
             EXPECT_EQ(s.readNotificationIds(),
                       QStringList({"contact-message:a", "contact-message:b", "job:1", "job:2", "job:3"}));
         }},
    };
    for (const auto& c : cases) {
        // A failed ASSERT inside a check leaves just that lambda, so the loop goes on to the later
        // cases; the trace tells which case a failure belongs to.
        SCOPED_TRACE(c.name);
        QDir(brelt::test::appDataDir() + "/data").removeRecursively();
        auto state = loadSnapshot(c.snapshot);
        // Clamping, migrating and dropping entries are normal reading, so none of these inputs may
        // raise a notice or be treated as damage.
        EXPECT_FALSE(state->storageNotice().has_value()) << state->storageNoticeText().toStdString();
        c.check(*state);
    }
}

TEST(StartupLoad, ReadMarksSurviveARestartNewestKept) {
    // 250 stored ids, newest first: after one more mark and a save, the oldest falls off.
    json::array stored;
    // Counts down because the snapshot lists marks newest first: job:250 is at the front and
    // job:1, the oldest, at the back.
    for (int i = 250; i >= 1; --i) stored.emplace_back("job:" + std::to_string(i));
    json::object snapshot;
    snapshot["readNotificationIds"] = stored;
    auto state = loadSnapshot(json::serialize(snapshot));
    state->markNotificationRead("job:251");
    const auto ids = A::snapshot(*state).at("readNotificationIds").as_array();
    // Adding job:251 makes 251 marks, one over the 250 that are kept, so job:1 goes and job:2
    // becomes the last. Trimming the wrong end would lose the new mark instead.
    ASSERT_EQ(ids.size(), 250u);
    EXPECT_EQ(ids.front().as_string(), "job:251");
    EXPECT_EQ(ids.back().as_string(), "job:2");
}

// Takes a function and not a snapshot text, because the sealed case has to write protected bytes
// straight into the preference map.
struct UnreadableCase {
    const char* name;
    std::function<void()> store;
};

// The cases fail at different depths: parsing the text, the kind of the top level, a single value,
// a field within a record, and opening the protection. Each must end in the same way.
TEST(StartupLoad, AnUnreadableSnapshotIsKeptAsideBeforeTheFreshWorkspaceIsWritten) {
    const std::vector<UnreadableCase> cases = {
        {"not JSON", [] { writePlainSnapshot("{\"jobs\": [ {\"id\": "); }},
        {"not a map", [] { writePlainSnapshot("[1,2,3]"); }},
        {"one wrong value", [] { writePlainSnapshot(R"({"theme":"plum","blockedContactIds":["a",7]})"); }},
        {"a record that cannot be read",
         [] { writePlainSnapshot(R"({"jobs":[{"id":"job-1","title":5}]})"); }},
        {"sealed with another key",
         [] {
             // The sealed content is a valid empty map, so the foreign key alone makes it
             // unreadable. That key file lies beside the data folder, not in it, and is untouched
             // when the folder is removed.
             const QByteArray sealed =
                 DataProtection(brelt::test::appDataDir() + "/elsewhere.key").protect("{}");
             json::object prefs;
             prefs["pellivane.state"] = sealed.toStdString();
             writePrefs(prefs);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(brelt::test::appDataDir() + "/data").removeRecursively();
        c.store();
        // Read before the state starts, since start-up replaces this value with the fresh
        // workspace.
        const std::string original = std::string(readPrefs().at("pellivane.state").as_string());

        auto state = started();
        const QStringList copies = unreadableCopies();
        ASSERT_EQ(copies.size(), 1);
        const QString copyPath = prefsFolder() + "/" + copies.first();
        // The notice must give the full path of the copy, as that is how the user can find the old
        // data.
        EXPECT_TRUE(state->storageNoticeText().contains(copyPath))
            << state->storageNoticeText().toStdString();
        QByteArray kept;
        ASSERT_TRUE(readWholeFile(copyPath, kept));
        // The copy holds the stored data (protected, never in the clear).
        const auto protection = workspaceDataProtection(*A::store(*state));
        // Data that is already protected is copied byte for byte, because no key at hand can open
        // it. Plain text is sealed with the workspace's own key on the way, so it has to be
        // unprotected before it is compared.
        if (DataProtection::isProtected(QByteArray::fromStdString(original)))
            EXPECT_EQ(kept.toStdString(), original);
        else
            EXPECT_EQ(protection.unprotect(kept).toStdString(), original);
        // The run went on with the fresh workspace, which is what the file holds now.
        EXPECT_EQ(templateIds(*state), QStringList({"template-risk", "template-compliance"}));
        EXPECT_TRUE(storedSnapshot().contains("jobs"));
    }
}

TEST(StartupLoad, AnUnreadablePreferenceFileIsKeptAsideToo) {
    QDir().mkpath(prefsFolder());
    QFile file(prefsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text breaks off inside "true", so the file as a whole cannot be parsed and no single key
    // can be read from it. The copy is therefore of the file, not of one stored value.
    file.write("{\"pellivane.state\": tru");
    file.close();
    auto state = started();
    ASSERT_EQ(unreadableCopies().size(), 1);
    EXPECT_TRUE(state->storageNoticeText().contains(unreadableCopies().first()));
    EXPECT_TRUE(state->initialised());
}

// A stored workspace or profile that is not JSON text at all (an object, a number, a flag,
// null, a list) is as unreadable as damaged text: kept aside, named, never taken as none.
TEST(StartupLoad, AStoredValueThatIsNotTextIsKeptAsideAsUnreadable) {
    // The copy of the workspace is sealed and that of the profile is not, so the test has to know
    // which one to unprotect before reading it.
    struct Kind {
        const char* key;
        const char* notice;
        bool protectedCopy;
    };
    const std::vector<Kind> kinds = {{"pellivane.state", "your saved workspace", true},
                                     {"pellivane.profile", "your saved profile", false}};
    // One value of each JSON kind other than text. The object carries a usable "jobs" list and the
    // name "Ada", so a reader that accepted it as a profile would be caught by the name check at
    // the end of the loop.
    const std::vector<json::value> values = {json::object{{"jobs", json::array{}}, {"name", "Ada"}},
                                             json::value(5), json::value(true), json::value(nullptr),
                                             json::array{1, "a"}};
    for (const Kind& kind : kinds) {
        for (const json::value& value : values) {
            const std::string original = json::serialize(value);
            SCOPED_TRACE(std::string(kind.key) + " = " + original);
            QDir(brelt::test::appDataDir() + "/data").removeRecursively();
            // Writes a single key, so the one copy expected below can come from no other value.
            writePrefs(json::object{{kind.key, value}});

            auto state = started();
            const QStringList copies = unreadableCopies();
            ASSERT_EQ(copies.size(), 1);
            const QString copyPath = prefsFolder() + "/" + copies.first();
            EXPECT_TRUE(state->storageNoticeText().contains(kind.notice))
                << state->storageNoticeText().toStdString();
            EXPECT_TRUE(state->storageNoticeText().contains(copyPath));
            QByteArray kept;
            ASSERT_TRUE(readWholeFile(copyPath, kept));
            if (kind.protectedCopy) kept = workspaceDataProtection(*A::store(*state)).unprotect(kept);
            // Compared as parsed values, so spacing and the order of keys in the copy do not
            // matter.
            EXPECT_EQ(json::parse(kept.toStdString()), value);
            EXPECT_EQ(state->profile().name, QString("Local Workspace"));
        }
    }
}

TEST(StartupLoad, SessionTokensAreReadProtectedOrPlainAndAProfileThatCannotBeReadIsIgnored) {
    for (const bool sealed : {true, false}) {
        QDir(brelt::test::appDataDir() + "/data").removeRecursively();
        // The folder was removed just above and the key file used for sealing lies inside it, so
        // it is made again first.
        QDir().mkpath(prefsFolder());
        const QByteArray token = "session-token-123";
        json::object prefs;
        // The sealed token uses the key file that the workspace itself uses; with any other key it
        // would be as unreadable as the foreign snapshot above. Both forms must give the same
        // token.
        prefs["pellivane.accountSession"] =
            (sealed ? DataProtection(prefsFolder() + "/workspace_preferences.key").protect(token) : token)
                .toStdString();
        // Not valid JSON, so the default profile stands, and the token must be read regardless of
        // that failure.
        prefs["pellivane.profile"] = "[not a profile";
        prefs["pellivane.libraryFolder"] = "";
        writePrefs(prefs);
        auto state = started();
        EXPECT_EQ(state->sessionToken(), QString(token));
        // Holding a token is not the same as being signed in: start-up keeps it but does not
        // report the user as authenticated.
        EXPECT_FALSE(state->authenticated());
        EXPECT_EQ(state->profile().name, QString("Local Workspace"));
        EXPECT_FALSE(state->libraryFolder().has_value());
    }
}

TEST(StartupLoad, AnInterruptedResetIsResumedAndItsFailureIsShown) {
    json::object prefs;
    // This flag marks a reset as unfinished; the manifest below it says whose reset it is and is
    // itself JSON held as text.
    prefs["pellivane.localResetPending"] = true;
    // A reset left behind by another account cannot be finished here.
    prefs["pellivane.localResetManifest"] =
        R"({"version":2,"owner":"someone@else.example","libraryPaths":[]})";
    writePrefs(prefs);
    auto state = started();
    // The flag stays set when the reset cannot be finished, so it can be tried again, and start-up
    // still completes.
    EXPECT_TRUE(state->localResetPending());
    EXPECT_EQ(state->storageNoticeText(),
              QString("An interrupted local reset needs to finish. Close apps using Brelt files and retry."));
    EXPECT_TRUE(state->initialised());
}

TEST(StartupLoad, TheOldDemoIdentityIsReplacedByTheLocalOne) {
    json::object prefs;
    prefs["pellivane.profile"] = R"({"name":"Demo Planner","email":"Demo.Planner@brelt.invalid"})";
    // Each list pairs a demo record with one to keep: session-1, job-1 and team-owned are dropped
    // by their ids, while "mine", job-9 and team-9 stay and have the demo identity in them
    // rewritten. The address is spelt in differing case to show that matching ignores case.
    prefs["pellivane.state"] = R"({
        "sessions":[{"id":"session-1","title":"demo","date":"2026-03-01T00:00:00.000","start":540,"duration":60},
                    {"id":"mine","title":"mine","date":"2026-03-01T00:00:00.000","start":600,"duration":30}],
        "jobs":[{"id":"job-1","title":"demo"},
                {"id":"job-9","title":"kept","claimedBy":"Demo Planner","createdByEmail":"DEMO.planner@brelt.invalid",
                 "assigneeNames":["Demo Planner","Ana"]}],
        "teams":[{"id":"team-owned","name":"Demo","ownerEmail":"demo.planner@brelt.invalid"},
                 {"id":"team-9","name":"Site crew","ownerEmail":"demo.planner@brelt.invalid",
                  "members":[{"id":"m1","name":"Demo Planner","email":"demo.planner@brelt.invalid","role":"Owner"}],
                  "messages":[{"id":"x1","sender":"Demo Planner","senderEmail":"d@x","body":"hello","channelId":"c2","sentAt":"2026-03-01T10:00:00.000"}]}]})";
    writePrefs(prefs);
    auto state = started();
    // Replacing the demo identity is a migration and not a failed read, so nothing is reported.
    EXPECT_FALSE(state->storageNotice().has_value()) << state->storageNoticeText().toStdString();
    EXPECT_EQ(state->profile().email, PellivaneState::kLocalProfileEmail);
    ASSERT_EQ(state->sessions().size(), 1);
    ASSERT_EQ(state->jobs().size(), 1);
    const JobItem& kept = state->jobs().first();
    EXPECT_EQ(kept.claimedBy, std::optional<QString>("Local Workspace"));
    EXPECT_EQ(kept.createdByEmail, std::optional<QString>(PellivaneState::kLocalProfileEmail));
    // Just the matching name is replaced; Ana and the order of the list are left as they were.
    EXPECT_EQ(kept.assigneeNames, QList<QString>({"Local Workspace", "Ana"}));
    ASSERT_EQ(state->teams().size(), 1);
    const TeamSpace& team = state->teams().first();
    EXPECT_EQ(team.ownerEmail, PellivaneState::kLocalProfileEmail);
    EXPECT_EQ(team.members.first().role, QString("Owner"));
    EXPECT_EQ(team.members.first().name, QString("Local Workspace"));
    // The message was stored under channel c2, but the team lists no channels, and the message
    // ends up in the general one.
    EXPECT_EQ(team.messages.first().channelId, QString("general"));
    EXPECT_TRUE(team.messages.first().senderEmail.isEmpty());
    // The migration is written back at once.
    EXPECT_EQ(storedSnapshot().at("jobs").as_array().size(), 1u);
}

TEST(AssistantConversations, TitlesComeFromTheFirstUserMessage) {
    // Filler words go and the rest is capitalised, so the second case keeps four words and leaves
    // out "for" and "4". A lone word gets "Discussion" after it, known short forms are put in
    // capitals, and "Q&A" becomes "Q&a". When a greeting or punctuation leaves no words, the title
    // is "General Chat".
    const std::vector<std::pair<QString, QString>> cases = {
        {"hi!", "General Chat"},
        {"Can you help me with the fire risk assessment for Unit 4", "Fire Risk Assessment Unit"},
        {"pdf", "PDF Discussion"},
        {"help me please", "General Chat"},
        {"Q&A about ai", "Q&a AI"},
        {"  ???  ", "General Chat"},
        {"Good morning!!", "General Chat"},
    };
    // The user's text sits between a welcome and a second question, so taking the first message of
    // any role, or the last one, would give the wrong title.
    for (const auto& [body, title] : cases)
        EXPECT_EQ(AssistantState::assistantConversationTitle({chat("a", "assistant", "welcome"),
                                                              chat("u", "user", body),
                                                              chat("v", "user", "second question")}),
                  title)
            << body.toStdString();
    // With no user message there is nothing to name the conversation after, which differs from a
    // user message that says too little: that one gives "General Chat".
    EXPECT_EQ(AssistantState::assistantConversationTitle({chat("a", "assistant", "welcome")}),
              QString("New conversation"));
}

TEST(AssistantConversations, SavingRefreshesTheCurrentRecordWithoutTouchingItsTime) {
    auto state = started();
    // Taken as a copy, so it still holds the old times after the load and the save below have
    // changed the record.
    const AssistantConversation before = state->assistantState().assistantConversations().first();
    // Puts the welcome and one user message into the live chat; the save that follows is what
    // carries them into the conversation record and names it.
    A::load(*state, {{"assistant", seedRecords(state->assistantState().assistantMessages() +
                                               QList{chat("u1", "user", "Plan the roof inspection")})}});
    await(A::persist(*state));
    const AssistantConversation after = state->assistantState().assistantConversations().first();
    EXPECT_EQ(after.messages.size(), 2);
    EXPECT_EQ(after.title, QString("Plan Roof Inspection"));
    // A save on its own is not activity in the conversation, so neither time may move even though
    // the messages and the title did.
    EXPECT_EQ(after.updatedAt, before.updatedAt);
    EXPECT_EQ(after.createdAt, before.createdAt);
}

}  // namespace

namespace {

// Keys are read in their own order, not in the order they are written: a key read before a
// failing one keeps what it read (unless the fresh workspace replaces it), a key read after
// it is never read.
TEST(StartupLoad, AFailingKeyKeepsWhatWasReadBeforeItInTheReadOrder) {
    json::object library{{"id", "library-1"}, {"name", "Plan.pdf"}, {"kind", "file"}};
    // The 7 in blockedContactIds is the one fault. The keys around it show which side of the
    // failure each falls on when the reader follows its own order.
    writePlainSnapshot(json::serialize(json::object{
        {"theme", "plum"},
        {"storageDownloads", json::array{json::object{{"id", "d1"}, {"path", "/tmp/a.doc"}, {"kept", true}}}},
        {"inboxSeenIds", json::array{"inbox-1"}},
        {"blockedContactIds", json::array{"a", 7}},
        {"libraryItems", json::array{library}},
        {"personalCode", "BRELT-KEEP-ABCD"},
    }));
    auto state = started();
    // Written late but read early, before the failing key: kept.
    ASSERT_EQ(state->storageDownloads().size(), 1);
    // "kept" is an extra field beside the id and path, and it must still be there when the record
    // is written out again.
    EXPECT_EQ(state->storageDownloads()[0].toJson().at("kept"), json::value(true));
    EXPECT_EQ(state->settingsState().theme(), QString("plum"));
    EXPECT_EQ(state->inboxState().inboxSeenIds(), QStringList{"inbox-1"});
    // Read after it: never read, so the defaults stand.
    EXPECT_TRUE(state->libraryItems().isEmpty());
    // The stored code was not reached, so the fresh workspace has one of its own.
    EXPECT_NE(state->personalCode(), QString("BRELT-KEEP-ABCD"));
    EXPECT_EQ(state->templates().size(), 2);  // the fresh workspace's built-in templates
}

// The long record lists are decoded on a worker thread before any key is handed over, yet a
// list that fails still stops the read at its own turn: the lists and keys before it are
// taken, those after it are not, though they were decoded.
TEST(StartupLoad, ADecodedListThatFailsStopsTheReadAtItsTurn) {
    const auto many = [](const char* prefix, int count, const char* titleKey) {
        json::array list;
        for (int i = 0; i < count; ++i)
            list.push_back(
                json::object{{"id", std::string(prefix) + std::to_string(i)}, {titleKey, "Visit"}});
        return list;
    };
    json::array jobs = many("job-", 300, "title");
    // The bad entry comes after 300 good ones, so the list fails at its very end, when the rest of
    // it has already been decoded.
    jobs.push_back(7);
    json::array sessions = many("session-", 600, "title");
    for (auto& session : sessions) {
        session.as_object()["date"] = "2026-03-02T00:00:00.000";
        session.as_object()["start"] = 540;
        session.as_object()["duration"] = 30;
    }
    // Sessions are read before jobs, and teams and library items after them, so the failing list
    // has good lists on both sides.
    const std::string text = json::serialize(json::object{
        {"theme", "plum"},
        {"sessions", sessions},
        {"jobs", jobs},
        {"teams",
         json::array{json::object{{"id", "team-1"}, {"name", "Crew"}, {"ownerEmail", "ann@example.com"}}}},
        {"libraryItems",
         json::array{json::object{{"id", "library-1"}, {"name", "Plan.pdf"}, {"kind", "file"}}}},
    });
    PellivaneState state;
    // Calls the reader directly, because initialisation would handle the error and put the fresh
    // workspace in place, hiding how far the read had come.
    EXPECT_THROW(A::readStoredWorkspace(state, text), FormatError);
    EXPECT_EQ(state.settingsState().theme(), QString("plum"));
    EXPECT_EQ(state.sessions().size(), 600);
    // The 300 good jobs ahead of the bad entry are not taken either: a list is handed over whole
    // or not at all.
    EXPECT_TRUE(state.jobs().isEmpty());
    EXPECT_TRUE(state.teams().isEmpty());
    EXPECT_TRUE(state.libraryItems().isEmpty());

    // Without the bad entry every list is taken, as start-up takes it.
    jobs.pop_back();
    writePlainSnapshot(json::serialize(json::object{
        {"sessions", sessions},
        {"jobs", jobs},
        {"teams",
         json::array{json::object{{"id", "team-1"}, {"name", "Crew"}, {"ownerEmail", "ann@example.com"}}}}}));
    auto loaded = started();
    EXPECT_EQ(loaded->sessions().size(), 600);
    ASSERT_EQ(loaded->jobs().size(), 300);
    // The last index holding job-299 shows that decoding on the worker thread kept the order of
    // the records.
    EXPECT_EQ(loaded->jobs()[299].id, QString("job-299"));
    EXPECT_EQ(loaded->teams().size(), 1);
}

}  // namespace

#ifndef Q_OS_WIN
namespace {

// Every file write that would grow a file past `bytes` fails, as on a nearly full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored the write returns an error instead, and the code under test has to deal with it.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        // Lowers the soft limit alone. An unprivileged process cannot raise its hard limit again,
        // so lowering that too would keep the destructor from restoring the old value.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous_); }
    // A copy would restore the limit when it was destroyed, ending the simulated full disk while
    // the first guard was still in scope.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
};

constexpr rlim_t kSmallDisk = 96 * 1024;
// At 300 KiB against the 96 KiB limit, a file holding this padding cannot be written, while small
// files still can. The limit counts for each file, not for their sum, so the padding has to stay
// the larger of the two.
const std::string kPadding(300 * 1024, 'x');

struct UnkeptCase {
    const char* name;
    const char* key;
    std::string stored;  // too large to copy on the small disk
    const char* copyLabel;
    bool protectedCopy;
};

// The snapshot is never closed and so fails as JSON. The profile is well-formed but has a number
// for its name, so it fails when the record is read.
std::vector<UnkeptCase> unkeptCases() {
    return {
        {"snapshot", "pellivane.state", "{\"jobs\": [\"" + kPadding, "unreadable-workspace", true},
        {"profile", "pellivane.profile", R"({"name":5,"bio":")" + kPadding + "\"}", "unreadable-profile",
         false},
    };
}

// Must run before the size limit is set, because the stored value is itself larger than the limit
// allows.
void storeUnreadable(const UnkeptCase& c) {
    QDir(brelt::test::appDataDir() + "/data").removeRecursively();
    json::object prefs;
    prefs[c.key] = c.stored;
    writePrefs(prefs);
}

// Returns an empty path for several copies as well as for none, so a caller that expects a path
// also rejects duplicates.
QString keptCopy(const UnkeptCase& c) {
    const QStringList copies = QDir(prefsFolder()).entryList({QString("*%1*").arg(c.copyLabel)}, QDir::Files);
    return copies.size() == 1 ? prefsFolder() + "/" + copies.first() : QString();
}

// A missing key gives an empty string, so a value that was removed also counts as different from
// the stored one.
std::string storedValue(const char* key) {
    const auto prefs = readPrefs();
    return prefs.contains(key) ? std::string(prefs.at(key).as_string()) : std::string();
}

// Stored data that cannot be read is never written over while no copy of it could be kept:
// not by start-up's first write, not by later changes. Once a copy can be kept, it is, and
// the writes go on.
TEST(StartupLoad, UnreadableDataWithoutACopyHoldsBackEveryWriteUntilOneIsKept) {
    for (const UnkeptCase& c : unkeptCases()) {
        SCOPED_TRACE(c.name);
        storeUnreadable(c);
        // Declared outside the limited block so that the same state lives on once there is room,
        // still knowing that a copy is owed.
        std::unique_ptr<PellivaneState> state;
        {
            FileSizeLimit disk(kSmallDisk);
            state = started();
            EXPECT_TRUE(state->initialised());
            EXPECT_TRUE(state->storageNoticeText().contains("could not keep a copy"))
                << state->storageNoticeText().toStdString();
            EXPECT_TRUE(
                state->storageNoticeText().contains("will not save changes until a copy can be kept"));
            EXPECT_EQ(storedValue(c.key), c.stored);
            // Gives the save something new to write, so the unchanged value below shows that the
            // write was held back and not that there was nothing to do.
            state->markNotificationRead("job:held-back");
            await(A::persist(*state));
            EXPECT_EQ(storedValue(c.key), c.stored);
            // A copy that broke off at the limit must not stay behind under the name of a kept
            // one.
            EXPECT_TRUE(keptCopy(c).isEmpty());
        }
        // Room again: the next write keeps the copy first, then stores the workspace.
        await(A::persist(*state));
        const QString copy = keptCopy(c);
        ASSERT_FALSE(copy.isEmpty());
        QByteArray kept;
        ASSERT_TRUE(readWholeFile(copy, kept));
        if (c.protectedCopy) kept = workspaceDataProtection(*A::store(*state)).unprotect(kept);
        EXPECT_EQ(kept.toStdString(), c.stored);
        // The old value may go now, because the check above has shown that the copy holds all of
        // it.
        EXPECT_NE(storedValue(c.key), c.stored);
        EXPECT_TRUE(state->storageNoticeText().contains(copy)) << state->storageNoticeText().toStdString();
        // The notice follows the current situation: the path of the copy takes the place of the
        // earlier warning.
        EXPECT_FALSE(state->storageNoticeText().contains("could not keep a copy"));
        EXPECT_EQ(state->profile().name, QString("Local Workspace"));
    }
}

// What one start-up step reports stays when a later step reports too: the prune of the
// recovery vault runs last and has a notice of its own (none, when the vault is fine).
TEST(StartupLoad, StartupNoticesSurviveTheRecoveryVaultPrune) {
    // The path of a copy is not known until start-up has made it, so the table uses a placeholder
    // that is filled in after the run. RLIM_INFINITY stands for a run without a size limit.
    struct Case {
        const char* name;
        std::function<void()> store;
        rlim_t disk;
        QString expected;  // a part of the notice; "%copy" stands for the copy's path
    };
    const std::vector<Case> cases = {
        {"copy kept", [] { writePlainSnapshot("{\"jobs\": ["); }, RLIM_INFINITY, "%copy"},
        {"no copy", [] { writePlainSnapshot("{\"jobs\": [\"" + kPadding); }, kSmallDisk,
         "could not keep a copy"},
        {"settings file without a copy",
         [] {
             // Writes the raw bytes of the preference file, because the fault is in the file
             // itself: its text value is never closed, and the padding makes it too large to copy.
             QDir().mkpath(prefsFolder());
             QFile file(prefsPath());
             file.open(QIODevice::WriteOnly);
             file.write(QByteArray::fromStdString("{\"pellivane.state\": \"" + kPadding));
         },
         kSmallDisk, "will not save changes until a copy can be kept"},
        {"profile copy kept",
         [] {
             writePrefs(json::object{{"pellivane.profile", R"({"email":[]})"}});
         },
         RLIM_INFINITY, "your saved profile"},
        {"first write failed",
         [] {
             // The preference file's place is taken by a folder, so no write can land.
             QDir().mkpath(prefsPath());
         },
         RLIM_INFINITY, saveFailureMessage()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(brelt::test::appDataDir() + "/data").removeRecursively();
        c.store();
        auto state = std::make_unique<PellivaneState>();
        // The vault folder, beside the library root, has to exist before initialisation so that
        // the prune has a folder to go through. That is why the state is built here and not by
        // started().
        ASSERT_TRUE(QDir().mkpath(QFileInfo(state->libraryRoot()).path() + "/Recovery"));
        {
            // The optional holds a limit just for the cases that ask for one, and leaving the
            // block lifts it before the checks below.
            std::optional<FileSizeLimit> disk;
            if (c.disk != RLIM_INFINITY) disk.emplace(c.disk);
            await(state->initialise());
        }
        QString expected = c.expected;
        const QStringList copies = unreadableCopies();
        // Resolved after start-up, when the copy exists; the other cases compare with fixed text
        // and make no claim about the number of copies.
        if (expected == "%copy") {
            ASSERT_EQ(copies.size(), 1);
            expected = prefsFolder() + "/" + copies.first();
        }
        EXPECT_TRUE(state->storageNoticeText().contains(expected))
            << state->storageNoticeText().toStdString();
    }
}

}  // namespace
#endif
