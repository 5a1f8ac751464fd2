/*
 * Checks that storage changes run one after another and that a change is refused once the
 * circumstances of its call no longer hold. A test hands mutate a function that makes a coroutine;
 * the gate asks GateFixture for the generation, email and reset flag through callbacks, and
 * reports busy and notifications back the same way. Several changes are started before one is
 * awaited, so the later ones really have to queue.
 */
#include "storage_test_support.h"

#include "state/storage_gate.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace storage_test;
using brelt::test::await;

namespace {

QCoro::Task<void> pause(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

struct GateFixture {
    qint64 generation = 0;
    QString email = "ada@example.com";
    bool reset = false;
    int notifications = 0;
    bool busy = false;
    QStringList log;
    // The callbacks capture this, so a fixture must not be copied or moved while its gate is in
    // use.
    StorageGate gate{{[this] { return generation; }, [this] { return email; }, [this] { return reset; },
                      [this](bool value) { busy = value; }, [this] { ++notifications; }}};

    // The name is taken by value because the coroutine reads it again after the wait, when a
    // caller's temporary would be gone.
    QCoro::Task<int> step(QString name, int ms, bool fail) {
        log << name + ":start:" + (busy ? "busy" : "idle");
        auto waiting = pause(ms);
        co_await waiting;
        log << name + ":end";
        if (fail) throw FileSystemError("Step failed.");
        co_return ms;
    }
};

TEST(StorageGate, ChangesRunStrictlyInCallOrderAlsoWhenOneFails) {
    GateFixture f;
    // The slow change comes first on purpose. If the two overlapped, b would end after 1 ms, well
    // before a at 30 ms, and the log would show it.
    auto first = f.gate.mutate([&] { return f.step("a", 30, true); });
    auto second = f.gate.mutate([&] { return f.step("b", 1, false); });
    auto third = f.gate.mutate([&]() -> QCoro::Task<void> {
        f.log << "c";
        co_return;
    });
    // The failing change is awaited last: its error stays in its own task and reaches neither b
    // nor c.
    EXPECT_EQ(await(std::move(second)), 1);
    await(std::move(third));
    EXPECT_EQ(errorOf([&] { await(std::move(first)); }), "Step failed.");
    EXPECT_EQ(f.log, (QStringList{"a:start:busy", "a:end", "b:start:busy", "b:end", "c"}));
    EXPECT_FALSE(f.busy);
}

TEST(StorageGate, RefusesDuringAResetAndAfterTheWorkspaceOrAccountChanged) {
    const QString refused = "Local data is being reset. Please try again afterwards.";
    {
        GateFixture f;
        f.reset = true;
        bool ran = false;
        EXPECT_EQ(errorOf([&] {
                      await(f.gate.mutate([&]() -> QCoro::Task<void> {
                          ran = true;
                          co_return;
                      }));
                  }),
                  refused);
        EXPECT_FALSE(ran);
        EXPECT_FALSE(f.busy);
        EXPECT_GE(f.notifications, 1);
    }
    // A change queued behind another while the account switches (or a reset raises the
    // generation) is refused when its turn comes.
    for (int which = 0; which < 2; ++which) {
        GateFixture f;
        bool ran = false;
        auto first = f.gate.mutate([&]() -> QCoro::Task<int> {
            auto waiting = pause(20);
            co_await waiting;
            if (which == 0)
                f.email = "bob@example.com";
            else
                ++f.generation;
            co_return 1;
        });
        // Called while the email and generation are still the old ones, but run after the first
        // change has altered one of them. The first change itself still returns 1, since it had
        // passed its check before that.
        auto second = f.gate.mutate([&]() -> QCoro::Task<void> {
            ran = true;
            co_return;
        });
        EXPECT_EQ(await(std::move(first)), 1);
        EXPECT_EQ(errorOf([&] { await(std::move(second)); }), refused);
        EXPECT_FALSE(ran);
        // The gate stays open for the next change.
        EXPECT_EQ(await(f.gate.mutate([&] { return f.step("next", 0, false); })), 0);
    }
}

}  // namespace
