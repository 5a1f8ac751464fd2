// Every change of the state says which areas it touched, and only those; a refresh that
// finds nothing new says nothing at all.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "shell/pellivane_app_model.h"
#include "shell/pellivane_shell_state.h"
#include "state/app_state.h"
#include "state_fixtures.h"
#include "support/coro.h"
#include "support/state_seed.h"

using brelt::test::await;
using namespace state_test;
using A = StateSeed;

namespace {

// Everything one step announced: each announcement and their union.
struct Heard {
    QList<Change::Areas> each;
    Change::Areas all() const {
        Change::Areas areas;
        for (const Change::Areas a : each) areas |= a;
        return areas;
    }
};

Heard heardDuring(PellivaneState& state, const std::function<void()>& step) {
    Heard heard;
    QObject context;
    QObject::connect(&state, &PellivaneState::areasChanged, &context,
                     [&heard](Change::Areas areas) { heard.each << areas; });
    step();
    return heard;
}

std::unique_ptr<PellivaneState> started() {
    auto state = std::make_unique<PellivaneState>();
    await(state->initialise());
    return state;
}

}  // namespace

TEST(ChangeAreas, EachOperationAnnouncesOnlyTheAreasItTouched) {
    auto state = started();
    JobItem talkedAbout = job("job-a", "Roof check");
    A::load(*state, {{"jobs", seedRecords(QList{talkedAbout, job("job-b", "Fire doors")})},
                     {"assistantContext", {{"jobId", "job-a"}}}});
    const QString file = brelt::test::appDataDir() + "/out/report.doc";
    QDir().mkpath(brelt::test::appDataDir() + "/out");
    QFile(file).open(QIODevice::WriteOnly);

    struct Case {
        const char* name;
        std::function<void()> step;
        Change::Areas expected;
    };
    const Case cases[] = {
        {"a read mark", [&] { state->markNotificationRead("job:job-a"); }, Change::Notifications},
        {"a download record", [&] { await(state->recordStorageDownload(file, "Report")); }, Change::Storage},
        {"a job nobody talks about", [&] { await(state->recordRecovery().deleteJobWithRecovery("job-b")); },
         Change::Jobs | Change::Storage},
        {"the assistant's job", [&] { await(state->recordRecovery().deleteJobWithRecovery("job-a")); },
         Change::Jobs | Change::Assistant | Change::Storage},
        {"sync resumed", [&] { await(state->account().resumeWorkspaceSync()); }, Change::Account},
        {"nothing", [&] { state->notifyChanged(Change::None); }, Change::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy changed(state.get(), &PellivaneState::changed);
        const Heard heard = heardDuring(*state, c.step);
        EXPECT_EQ(heard.all(), c.expected);
        // `changed()` follows every announcement, and only those.
        EXPECT_EQ(changed.count(), heard.each.size());
    }
}

TEST(ChangeAreas, TheAssistantAndTheSettingsHearOnlyTheirOwnChanges) {
    auto state = started();
    JobItem edited = job("job-a", "Roof check");
    A::load(*state, {{"jobs", seedRecords(QList{edited})}});
    // The first save makes it the job the assistant talks about, which the assistant hears.
    state->jobsState().operations().saveJob(edited);
    QSignalSpy assistant(&state->assistantState(), &AssistantState::changed);
    QSignalSpy settings(&state->settingsState(), &SettingsState::changed);
    QSignalSpy whole(state.get(), &PellivaneState::changed);
    for (int i = 0; i < 100; ++i) {
        edited.title = QStringLiteral("Roof check %1").arg(i);
        state->jobsState().operations().saveJob(edited);
    }
    await(state->jobsState().operations().latestJobSave());
    EXPECT_EQ(whole.count(), 100);
    EXPECT_EQ(assistant.count(), 0);
    EXPECT_EQ(settings.count(), 0);

    // Their own changes still reach them.
    state->settingsState().updateAppearance({.compactMode = true});
    EXPECT_EQ(settings.count(), 1);
    EXPECT_EQ(assistant.count(), 0);
    state->assistantState().updateAssistantOfflineFallback(
        !state->assistantState().assistantOfflineFallback());
    EXPECT_EQ(assistant.count(), 1);
    EXPECT_EQ(settings.count(), 1);
}

TEST(ChangeAreas, TheRefreshWithNothingNewAnnouncesNothing) {
    auto state = started();
    A::setAuthenticated(*state, true);
    PellivaneShellState shell(shellServicesFor(*state));
    // A first inbox refresh leaves its notice (no service answers here); the next says nothing.
    await(state->inboxState().refreshUnifiedInbox());
    const Heard heard = heardDuring(*state, [&] {
        shell.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shell.refreshing(); }));
        // What the refresh's end queued is heard before the list is read.
        QCoreApplication::processEvents();
    });
    EXPECT_TRUE(heard.each.isEmpty());
}
