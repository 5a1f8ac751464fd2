#pragma once

// The one gate for changes to managed files and the records that point to them: changes
// run one at a time in call order, never while a local data reset is pending or running,
// and never for a workspace or account that changed while the change waited its turn.

#include "records/errors.h"
#include "state/storage_chain.h"

#include <QString>

#include <functional>
#include <type_traits>

class StorageGate {
public:
    struct Hooks {
        std::function<qint64()> generation;
        std::function<QString()> accountEmail;
        // True while a local data reset is pending or running.
        std::function<bool()> resetActive;
        // Records whether an action runs (the state's `storageBusy`).
        std::function<void(bool)> setBusy;
        // Announces a change of the busy flag (silent once the state is disposed).
        std::function<void()> notify;
    };

    explicit StorageGate(Hooks hooks) : hooks_(std::move(hooks)) {}

    static QString refusedMessage() {
        return QStringLiteral("Local data is being reset. Please try again afterwards.");
    }

    // Completes when every change queued so far has finished.
    QCoro::Task<void> drain() { return chain_.drain(); }

    // Runs `action` (a callable returning QCoro::Task<T>) as one storage change and passes
    // its result or error on.
    template <typename Action>
    auto mutate(Action action) -> std::invoke_result_t<Action> {
        return run(std::move(action), chain_.enter(), hooks_.generation(), hooks_.accountEmail());
    }

private:
    template <typename Action>
    auto run(Action action, QCoro::Task<StorageChain::Turn> entering, qint64 generation, QString email)
        -> std::invoke_result_t<Action> {
        StorageChain::Turn turn = co_await entering;
        struct Finish {
            StorageGate* gate;
            StorageChain::Turn* turn;
            ~Finish() {
                gate->hooks_.setBusy(false);
                turn->release();
                if (gate->hooks_.notify) gate->hooks_.notify();
            }
        } finish{this, &turn};
        if (hooks_.resetActive() || hooks_.generation() != generation || hooks_.accountEmail() != email)
            throw StateError(refusedMessage());
        hooks_.setBusy(true);
        if (hooks_.notify) hooks_.notify();
        auto task = action();
        if constexpr (std::is_void_v<typename std::invoke_result_t<Action>::value_type>) {
            co_await task;
        } else {
            auto result = co_await task;
            co_return result;
        }
    }

    Hooks hooks_;
    StorageChain chain_;
};
