/*
 * Covers the life of the application state: defaults before initialise, the editor storage check,
 * the library folder, saving, and disposal. Storage work is asynchronous, so the tests await each
 * task before reading what reached the disk. StateSeed puts records and flags straight into the
 * state, without going through its editing operations.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/data_protection.h"
#include "records/errors.h"
#include "state/workspace_preferences.h"
#include "support/state_seed.h"
#include "state_fixtures.h"
#include "support/coro.h"

using brelt::test::await;
using namespace state_test;
using A = StateSeed;
namespace json = boost::json;

namespace {

// Compared as a whole string, so a change of wording in the state must be made here too.
const QString kNotReady = QStringLiteral("Storage is not ready. Keep this editor open and retry.");

TEST(PellivaneState, AFreshStateHasTheDefaultsAndTouchesNoFile) {
    {
        // The inner scope destroys the state before the folder is listed, so a file written during
        // destruction would be noticed as well.
        PellivaneState state;
        EXPECT_FALSE(state.initialised());
        EXPECT_FALSE(state.authenticated());
        EXPECT_EQ(state.profile().name, QString("Local Workspace"));
        EXPECT_EQ(state.profile().email, PellivaneState::kLocalProfileEmail);
        EXPECT_TRUE(state.profile().displayName.isEmpty());
        EXPECT_EQ(state.settingsState().accent(), QString("terracotta"));
        EXPECT_EQ(state.settingsState().theme(), QString("system"));
        EXPECT_EQ(state.settingsState().textScale(), 1.0);
        EXPECT_EQ(state.settingsState().scheduleStartHour(), 7);
        EXPECT_EQ(state.settingsState().scheduleEndHour(), 21);
        EXPECT_EQ(state.settingsState().weekStartsOn(), QString("Monday"));
        EXPECT_EQ(state.templateCategories(), QStringList{"General"});
        EXPECT_TRUE(state.jobs().isEmpty());
        EXPECT_TRUE(state.templates().isEmpty());
        EXPECT_TRUE(state.teams().isEmpty());
        EXPECT_TRUE(state.assistantState().assistantConversations().isEmpty());
        EXPECT_FALSE(state.settingsState().contactVisibility().phone);
        EXPECT_TRUE(state.settingsState().contactVisibility().email);
        // An assertion and not an expectation, because the indexed reads below need the entries to
        // exist.
        ASSERT_EQ(state.settingsState().contactVisibilityScopes().size(), 8);
        EXPECT_EQ(state.settingsState().contactVisibilityScopes()[0],
                  (std::pair<QString, QString>("professionalDetails", "contacts")));
        EXPECT_EQ(state.settingsState().contactVisibilityScopes()[4],
                  (std::pair<QString, QString>("localTime", "sharedTeams")));
        EXPECT_EQ(state.assistantState().assistantServiceStatus(), QString("offline"));
        EXPECT_EQ(state.assistantState().assistantPreference(), QString("gpt"));
        EXPECT_EQ(state.serviceBaseUrl(), kDefaultStateServiceBaseUrl);
        EXPECT_FALSE(state.storageNotice().has_value());
        EXPECT_EQ(state.workspaceGeneration(), 0);
        // Before initialise there is no preference file to write to: a change persists nothing.
        A::load(state, {{"jobs", seedRecords(QList<JobItem>{job("job-a", "Roof check")})}});
        await(A::persist(state));
    }
    EXPECT_EQ(filesUnder(brelt::test::appDataDir()), QStringList());
}

TEST(PellivaneState, EditorStorageIsReadyOnlyWhenInitialisedAndNoResetIsPending) {
    PellivaneState state;
    // Caught by hand because the message is checked too; the later EXPECT_THROW looks at the type
    // alone. FAIL leaves the test if nothing is thrown.
    try {
        state.checkEditorStorage();
        FAIL() << "should refuse before initialise";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), kNotReady);
    }
    await(state.initialise());
    EXPECT_NO_THROW(state.checkEditorStorage());
    // The first of the two flags is enough to close the editor storage again, even though the
    // state stays initialised.
    A::setResetFlags(state, true, false);
    EXPECT_THROW(state.checkEditorStorage(), StateError);
}

TEST(PellivaneState, LibraryRootFollowsTheApplicationDataFolder) {
    PellivaneState state;
    // The folder is worked out at each call and needs no initialise: the same state gives another
    // path once the environment has changed.
    const QString root = brelt::test::appDataDir();
    EXPECT_EQ(state.libraryRoot(), root + "/data/Haldrum Assurance/Trusko/Library");
    qputenv("APPDATA", "");  // empty counts as absent
    qputenv("XDG_DATA_HOME", (root + "/xdg").toUtf8());
    EXPECT_EQ(state.libraryRoot(), root + "/xdg/Haldrum Assurance/Trusko/Library");
}

TEST(PellivaneState, DisposeSilencesNotificationsAndDropsQueuedWrites) {
    PellivaneState state;
    await(state.initialise());
    const json::object before = readPrefs();
    QSignalSpy spy(&state, &PellivaneState::changed);
    state.notifyChanged(Change::Storage);
    EXPECT_EQ(spy.count(), 1);

    A::load(state, {{"jobs", seedRecords(QList<JobItem>{job("job-a", "first")})}});
    auto running = A::persist(state);  // starts at once
    // Replacing the jobs here must not alter the write already started. The file ends up with
    // job-a alone, so the first write kept the records it began with, and the queued one, which
    // would have stored job-b, never reached the disk.
    A::load(state, {{"jobs", seedRecords(QList<JobItem>{job("job-b", "second")})}});
    auto queued = A::persist(state);  // waits behind it
    // Counted after both saves have been requested, so the comparison after dispose covers only
    // the notifications that follow.
    const int announced = spy.count();
    state.dispose();
    EXPECT_EQ(state.workspaceGeneration(), 1);
    state.notifyChanged(Change::Storage);
    EXPECT_EQ(spy.count(), announced);
    // Both tasks must still finish after dispose, including the one whose write is dropped;
    // otherwise this wait would not end normally.
    await(std::move(running));
    await(std::move(queued));

    const json::object snapshot = storedSnapshot();
    const auto& jobs = snapshot.at("jobs").as_array();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].at("id").as_string(), "job-a");
    // Shows that the running write did reach the file, since dispose drops only what was still
    // waiting.
    EXPECT_NE(before, readPrefs());
}

TEST(PellivaneState, InitialiseRunsOnce) {
    PellivaneState state;
    await(state.initialise());
    // The error is raised inside the task and reaches the test through await, so the await has to
    // be inside the macro.
    EXPECT_THROW(await(state.initialise()), StateError);
}

}  // namespace
