#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

#include "state/undo_controller.h"
#include "support/coro.h"

using brelt::test::await;

namespace {

auto counting(int& calls) {
    return [&calls]() -> QCoro::Task<void> {
        ++calls;
        co_return;
    };
}

TEST(UndoController, AnUntakenOfferDisappearsAfterThreeSecondsWithOneNotification) {
    UndoController undo;
    int calls = 0;
    QElapsedTimer clock;
    clock.start();
    undo.offer("Job renamed", counting(calls));
    QSignalSpy spy(&undo, &UndoController::changed);
    ASSERT_TRUE(spy.wait(10000));
    EXPECT_GE(clock.elapsed(), 2990);
    EXPECT_FALSE(undo.hasPending());
    // Nothing else is due: the expiry's timer is not running again.
    QCoreApplication::processEvents();
    ASSERT_NE(undo.findChild<QTimer*>(), nullptr);
    EXPECT_FALSE(undo.findChild<QTimer*>()->isActive());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(calls, 0);
}

TEST(UndoController, ASecondOfferReplacesTheFirstAndGetsAFullThreeSeconds) {
    UndoController undo;
    int first = 0, second = 0;
    undo.offer("Job renamed", counting(first));
    const auto firstNotice = undo.pending();
    QTest::qWait(1000);  // the timeline under test: the second offer comes a second later
    undo.offer("Session deleted", counting(second));
    const auto secondNotice = undo.pending();
    QTest::qWait(2500);  // the timeline under test: 3.5 s after the first offer
    EXPECT_EQ(undo.pendingLabel(), QString("Session deleted"));
    EXPECT_FALSE(await(undo.undo(firstNotice)));
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(await(undo.undo(secondNotice)));
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(undo.hasPending());
    EXPECT_FALSE(await(undo.undo(secondNotice)));  // a second press does nothing
    EXPECT_EQ(second, 1);
}

TEST(UndoController, TheOfferIsWithdrawnBeforeTheActionAndItsFailureReachesTheCaller) {
    UndoController undo;
    bool pendingDuringAction = true;
    undo.offer("Template renamed", [&]() -> QCoro::Task<void> {
        pendingDuringAction = undo.hasPending();
        throw std::runtime_error("cannot");
        co_return;
    });
    EXPECT_THROW(await(undo.undo(undo.pending())), std::runtime_error);
    EXPECT_FALSE(pendingDuringAction);
}

TEST(UndoController, DiscardAlwaysNotifiesAndDisposeSilencesTheTimer) {
    UndoController undo;
    QSignalSpy spy(&undo, &UndoController::changed);
    undo.discard();
    EXPECT_EQ(spy.count(), 1);

    int calls = 0;
    undo.offer("Job renamed", counting(calls));
    spy.clear();
    undo.dispose();
    EXPECT_EQ(spy.count(), 1);  // the withdrawal itself, then the listeners are released
    EXPECT_FALSE(undo.hasPending());
    undo.offer("Job renamed", counting(calls));
    EXPECT_FALSE(undo.hasPending());
    // No expiry is counting down for the refused offer.
    QCoreApplication::processEvents();
    ASSERT_NE(undo.findChild<QTimer*>(), nullptr);
    EXPECT_FALSE(undo.findChild<QTimer*>()->isActive());
    EXPECT_EQ(spy.count(), 1);
}

}  // namespace
