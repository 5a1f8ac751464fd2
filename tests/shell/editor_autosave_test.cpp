/*
 * Checks when an editor's changes are saved: after a pause in typing, at once on a flush or on
 * leaving the foreground, and not at all after dispose. A fake save function counts its calls,
 * notes when each began and can be slow or fail, while the tests watch the autosave's flags and
 * its badge. Timers and coroutines need a running event loop, so the tests wait through helpers
 * that keep it going instead of blocking.
 */
#include <gtest/gtest.h>

#include "support/view_test.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <chrono>

#include "records/errors.h"
#include "shell/kit/editor_autosave.h"
#include "support/coro.h"

using namespace std::chrono_literals;

namespace {

// A save that takes `duration` and can be told to fail.
struct FakeEditor {
    int calls = 0;
    bool fail = false;
    std::chrono::milliseconds duration = 50ms;
    QList<qint64> callTimes;
    QElapsedTimer clock;

    FakeEditor() { clock.start(); }

    EditorAutosave::SaveFn saveFn() {
        return [this]() -> QCoro::Task<void> {
            // Counted and timed before the delay, so a test sees a save as soon as it starts. The
            // fail flag is read only after the delay.
            ++calls;
            callTimes << clock.elapsed();
            co_await QCoro::sleepFor(duration);
            if (fail) throw StateError(QStringLiteral("Bad state: The form could not be stored."));
        };
    }
};

TEST(EditorAutosave, ABurstOfTypingSavesOnceAfterThePause) {
    FakeEditor editor;
    EditorAutosave autosave(editor.saveFn());
    qint64 lastChange = 0;
    qint64 longestGap = 0;
    for (int i = 0; i < 10; ++i) {
        autosave.markChanged();
        // Measures the real gaps, since a stall as long as the pause would let a save start in
        // mid-burst. The checks on the exact number of calls are therefore made only when every
        // gap stayed below 650 ms.
        if (i > 0) longestGap = std::max(longestGap, editor.clock.elapsed() - lastChange);
        lastChange = editor.clock.elapsed();
        QTest::qWait(100);  // the typing's own pace: a keystroke every 100 ms
    }
    if (longestGap < 650) {  // a very loaded machine may stall a wait
        EXPECT_EQ(editor.calls, 0);
    }
    BRELT_WAIT_UNTIL_FOR((editor.calls) == (1), 3000);
    // lastChange is read just after markChanged, and both readings are whole milliseconds, so the
    // measured pause can come out slightly shorter than the real one.
    EXPECT_GE(editor.callTimes.last() - lastChange, 699);
    BRELT_WAIT_UNTIL_FOR(!autosave.hasUnsavedChanges() && !autosave.saving(), 3000);
    // Nothing is left to start another save.
    EXPECT_FALSE(autosave.timerPending());
    if (longestGap < 650) {
        EXPECT_EQ(editor.calls, 1);
    }
    EXPECT_EQ(editorSaveBadge(autosave, QStringLiteral("New template")).label, "Saved");
}

TEST(EditorAutosave, AChangeDuringASaveIsSavedByTheSameLoop) {
    FakeEditor editor;
    // Long enough for another change to arrive while the first save is still running.
    editor.duration = 200ms;
    EditorAutosave autosave(editor.saveFn());
    autosave.markChanged();
    bool done = false;
    bool result = false;
    auto waiter = [&]() -> QCoro::Task<void> {
        result = co_await autosave.flush();
        done = true;
    };
    auto first = waiter();
    BRELT_WAIT_UNTIL(autosave.saving() && editor.calls == 1);
    autosave.markChanged();  // while the first save runs
    bool joined = false;
    // Named, so the closure outlives the coroutine that refers to it.
    auto joiner = [&]() -> QCoro::Task<void> {
        const bool ok = co_await autosave.flush();
        joined = ok;
    };
    auto second = joiner();
    BRELT_WAIT_UNTIL(editor.calls == 2);
    EXPECT_FALSE(done);  // the loop is on its second save
    BRELT_WAIT_UNTIL_FOR(done, 2000);
    EXPECT_TRUE(result);
    EXPECT_TRUE(joined);
    // Two changes and two flush calls share one loop: the first save, then one more for the later
    // change, after which both callers get true.
    EXPECT_EQ(editor.calls, 2);
}

TEST(EditorAutosave, AFailureStopsUntilTheNextChange) {
    FakeEditor editor;
    editor.fail = true;
    EditorAutosave autosave(editor.saveFn());
    autosave.markChanged();
    EXPECT_FALSE(brelt::test::await(autosave.flush()));
    const EditorSaveBadge badge = editorSaveBadge(autosave, QStringLiteral("Saved"));
    EXPECT_EQ(badge.kind, EditorSaveBadge::Kind::Failed);
    EXPECT_EQ(badge.label, QString::fromUtf8("Couldn\u2019t save"));
    // The tooltip leaves out the "Bad state: " with which the thrown text begins.
    EXPECT_EQ(badge.tooltip, "The form could not be stored.");
    // Never retried by itself: no save runs and none is due.
    brelt::test::processEvents();
    EXPECT_FALSE(autosave.saving());
    EXPECT_FALSE(autosave.timerPending());
    EXPECT_EQ(editor.calls, 1);

    editor.fail = false;
    autosave.markChanged();
    // The new change itself clears the failure, before the next save has run.
    EXPECT_FALSE(autosave.failed());
    BRELT_WAIT_UNTIL_FOR((editor.calls) == (2), 2000);
    BRELT_WAIT_UNTIL_FOR(!autosave.hasUnsavedChanges() && !autosave.saving(), 2000);
}

TEST(EditorAutosave, LeavingTheForegroundSavesAtOnceOnlyWhenNeeded) {
    FakeEditor editor;
    EditorAutosave autosave(editor.saveFn());
    autosave.applicationStateChanged(Qt::ApplicationInactive);
    brelt::test::processEvents();
    EXPECT_FALSE(autosave.saving());
    EXPECT_FALSE(autosave.timerPending());
    EXPECT_EQ(editor.calls, 0);
    autosave.markChanged();
    autosave.applicationStateChanged(Qt::ApplicationHidden);
    BRELT_WAIT_EQ(editor.calls, 1);
    // Waits for the save to end, as its coroutine still reads the editor after the delay.
    BRELT_WAIT_UNTIL_FOR(!autosave.saving(), 1000);
}

TEST(EditorAutosave, DisposeCancelsThePendingSave) {
    FakeEditor editor;
    EditorAutosave autosave(editor.saveFn());
    autosave.markChanged();
    autosave.dispose();
    brelt::test::processEvents();
    // Handling the waiting events takes far less time than the pause, so the timer flag, more than
    // the call count, shows that the save was cancelled.
    EXPECT_FALSE(autosave.timerPending());
    EXPECT_EQ(editor.calls, 0);
}

TEST(EditorAutosave, BadgeBeforeAnySave) {
    FakeEditor editor;
    EditorAutosave autosave(editor.saveFn());
    EXPECT_EQ(editorSaveBadge(autosave, QStringLiteral("New template")).label, "New template");
    // The resting label decides the kind: "Saved" gives Saved, while "New template" gives Idle. An
    // unsaved change shows the saving text at once, before the pause is over.
    EXPECT_EQ(editorSaveBadge(autosave, QStringLiteral("New template")).kind, EditorSaveBadge::Kind::Idle);
    EXPECT_EQ(editorSaveBadge(autosave, QStringLiteral("Saved")).kind, EditorSaveBadge::Kind::Saved);
    autosave.markChanged();
    EXPECT_EQ(editorSaveBadge(autosave, QStringLiteral("Saved")).label, QString::fromUtf8("Saving\u2026"));
    autosave.dispose();
}

}  // namespace
