/*
 * Drives two coroutine helpers: a queue that runs pieces one after another, and a runner that
 * folds overlapping requests into one waiting run. Pieces pause on real timers, so later requests
 * arrive while an earlier one is in flight, and shared logs and counters record what ran. Each
 * task is awaited separately, so a failure surfaces at its own requester.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <stdexcept>

#include "core/serial_queue.h"
#include "support/coro.h"

using brelt::test::await;
using namespace std::chrono_literals;

namespace {

// The timer lives in the coroutine frame, so it outlasts the suspension that it ends.
QCoro::Task<void> pause(std::chrono::milliseconds ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

TEST(SerialQueue, RunsOneAtATimeInOrderAndSurvivesAThrowingPiece) {
    SerialQueue queue;
    QStringList log;
    auto piece = [&](QString name, std::chrono::milliseconds ms, bool fail) {
        return [&log, name, ms, fail]() -> QCoro::Task<int> {
            log << name + " start";
            co_await pause(ms);
            log << name + " end";
            if (fail) throw std::runtime_error("broken");
            co_return static_cast<int>(name.size());
        };
    };
    // The first piece is the slowest: if pieces overlapped, "bb start" would be logged before "a
    // end".
    auto a = queue.enqueue(piece("a", 30ms, false));
    auto b = queue.enqueue(piece("bb", 1ms, true));
    auto c = queue.enqueue(piece("ccc", 1ms, false));
    EXPECT_FALSE(queue.idle());
    // Awaiting the last piece first means the others have finished by then; b's exception stays in
    // its task until that task is awaited.
    EXPECT_EQ(await(std::move(c)), 3);
    EXPECT_EQ(await(std::move(a)), 1);
    EXPECT_THROW(await(std::move(b)), std::runtime_error);
    EXPECT_EQ(log, QStringList({"a start", "a end", "bb start", "bb end", "ccc start", "ccc end"}));
    EXPECT_TRUE(queue.idle());
}

TEST(CoalescingRunner, AtMostOneRunWaitsAndEveryRequesterLearnsItsRunsResult) {
    int runs = 0;
    int failOnRun = 2;
    QList<int> tickets;
    CoalescingRunner<int> runner(
        [&](const int& ticket) -> QCoro::Task<void> {
            const int run = ++runs;
            tickets << ticket;
            co_await pause(10ms);
            if (run == failOnRun) throw std::runtime_error("disk full");
        },
        [](int& waiting, const int& incoming) { waiting = std::max(waiting, incoming); });

    std::vector<QCoro::Task<void>> requests;
    for (int i = 1; i <= 1000; ++i) requests.push_back(runner.request(i));
    EXPECT_TRUE(runner.busy());

    // The first request runs at once; the 999 others share the one waiting run, which fails.
    EXPECT_NO_THROW(await(std::move(requests[0])));
    for (size_t i = 1; i < requests.size(); ++i)
        EXPECT_THROW(await(std::move(requests[i])), std::runtime_error);
    EXPECT_EQ(runs, 2);
    // Run 1 starts with ticket 1; merging 2 to 1000 by maximum leaves 1000 for run 2.
    EXPECT_EQ(tickets, QList<int>({1, 1000}));
    EXPECT_FALSE(runner.busy());

    // The chain goes on after a failure.
    EXPECT_NO_THROW(await(runner.request(7)));
    EXPECT_EQ(runs, 3);
}

}  // namespace

namespace {

TEST(CoalescingRunner, DrainedWaitsForEveryRunRequestedSoFar) {
    int finished = 0;
    CoalescingRunner<int> runner(
        [&](const int&) -> QCoro::Task<void> {
            co_await pause(10ms);
            ++finished;
            throw std::runtime_error("ignored by drained");
        },
        [](int&, const int&) {});
    auto first = runner.request(1);
    auto second = runner.request(2);
    await(runner.drained());
    // Both runs throw, yet the wait above returns normally; the errors reach the two requesters
    // below.
    EXPECT_EQ(finished, 2);
    EXPECT_THROW(await(std::move(first)), std::runtime_error);
    EXPECT_THROW(await(std::move(second)), std::runtime_error);
    await(runner.drained());  // idle: at once
}

}  // namespace
