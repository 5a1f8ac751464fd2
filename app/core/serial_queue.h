#pragma once

// Chains of pending work that must not interleave. Everything runs on the UI thread;
// nothing here blocks: each piece of work is a coroutine and the next one starts when the
// previous one has finished, successfully or not.

#include <QCoro/QCoroTask>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// A result that arrives later and that any number of coroutines can await. Awaiters are
// resumed in the order they started waiting, from within `setValue`/`setException`.
template <typename T = void>
class PendingResult {
    struct Empty {};
    using Value = std::conditional_t<std::is_void_v<T>, Empty, T>;

public:
    bool ready() const { return !std::holds_alternative<std::monostate>(state_); }

    template <typename... Args>
    void setValue(Args&&... args) {
        if (ready()) return;
        state_.template emplace<Value>(std::forward<Args>(args)...);
        wake();
    }
    void setException(std::exception_ptr error) {
        if (ready()) return;
        state_ = std::move(error);
        wake();
    }

    auto operator co_await() {
        struct Awaiter {
            PendingResult* self;
            bool await_ready() const noexcept { return self->ready(); }
            void await_suspend(std::coroutine_handle<> waiting) { self->waiting_.push_back(waiting); }
            T await_resume() {
                if (auto* error = std::get_if<std::exception_ptr>(&self->state_))
                    std::rethrow_exception(*error);
                if constexpr (!std::is_void_v<T>) return std::get<Value>(self->state_);
            }
        };
        return Awaiter{this};
    }

private:
    void wake() {
        auto waiting = std::exchange(waiting_, {});
        for (auto handle : waiting) handle.resume();
    }

    std::variant<std::monostate, Value, std::exception_ptr> state_;
    std::vector<std::coroutine_handle<>> waiting_;
};

// Awaits a shared pending result; the shared pointer keeps it alive while waiting.
template <typename T>
QCoro::Task<T> awaitResult(std::shared_ptr<PendingResult<T>> result) {
    co_return co_await *result;
}

// Runs enqueued work one piece at a time, in the order enqueued. A piece that throws does
// not stop later ones; its error reaches only the caller that awaits that piece.
class SerialQueue {
public:
    SerialQueue() : core_(std::make_shared<Core>()) {}
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Queues `work` (a callable returning QCoro::Task<T>) and returns a task that completes
    // with its result once it has run. The work starts at once when the queue is idle.
    template <typename Work>
    auto enqueue(Work work) -> QCoro::Task<typename std::invoke_result_t<Work>::value_type> {
        using T = typename std::invoke_result_t<Work>::value_type;
        auto result = std::make_shared<PendingResult<T>>();
        core_->jobs.push_back([work = std::move(work), result]() mutable -> QCoro::Task<void> {
            try {
                if constexpr (std::is_void_v<T>) {
                    co_await work();
                    result->setValue();
                } else {
                    result->setValue(co_await work());
                }
            } catch (...) {
                result->setException(std::current_exception());
            }
        });
        if (!core_->running) pump(core_);
        return awaitResult(result);
    }

    // Completes once everything queued so far has run.
    QCoro::Task<void> drained() {
        return enqueue([]() -> QCoro::Task<void> { co_return; });
    }

    bool idle() const { return !core_->running && core_->jobs.empty(); }

private:
    struct Core {
        std::deque<std::function<QCoro::Task<void>()>> jobs;
        bool running = false;
    };

    // Holds the core itself, so a queue destroyed mid-run lets the running work finish.
    static QCoro::Task<void> pump(std::shared_ptr<Core> core) {
        core->running = true;
        while (!core->jobs.empty()) {
            auto job = std::move(core->jobs.front());
            core->jobs.pop_front();
            co_await job();
        }
        core->running = false;
    }

    std::shared_ptr<Core> core_;
};

// Repeats one piece of work on request, never two at a time, with at most one run waiting
// behind the running one. A request made while a run waits joins that run; a request made
// while one runs (and none waits) makes the next run wait. Every requester learns the
// result of the run that started after its request, so work that reads the latest state
// when it starts covers every request that joined it.
//
// The `Ticket` is what each run is given: requests that join a waiting run update its
// ticket through `merge`, so a run carries, for example, the newest workspace generation.
template <typename Ticket>
class CoalescingRunner {
public:
    using Work = std::function<QCoro::Task<void>(const Ticket&)>;
    using Merge = std::function<void(Ticket& waiting, const Ticket& incoming)>;

    CoalescingRunner(Work work, Merge merge) : core_(std::make_shared<Core>()) {
        core_->work = std::move(work);
        core_->merge = std::move(merge);
    }
    CoalescingRunner(const CoalescingRunner&) = delete;
    CoalescingRunner& operator=(const CoalescingRunner&) = delete;

    QCoro::Task<void> request(Ticket ticket) {
        auto& core = *core_;
        if (core.waiting) {
            core.merge(core.waiting->ticket, ticket);
            return awaitResult(core.waiting->result);
        }
        auto run = std::make_shared<Run>(std::move(ticket));
        if (core.running) {
            core.waiting = run;
        } else {
            core.running = run;
            if (!core.pumping) pump(core_);
        }
        return awaitResult(run->result);
    }

    // Whether a run is in progress or waiting.
    bool busy() const { return core_->running || core_->waiting; }

    // Completes when every run requested so far has finished, whatever its outcome.
    QCoro::Task<void> drained() {
        auto last = core_->waiting ? core_->waiting : core_->running;
        if (!last) co_return;
        try {
            co_await *last->result;
        } catch (...) {}
    }

    // The number of runs started so far.
    int runsStarted() const { return core_->started; }

private:
    struct Run {
        explicit Run(Ticket t) : ticket(std::move(t)) {}
        Ticket ticket;
        std::shared_ptr<PendingResult<void>> result = std::make_shared<PendingResult<void>>();
    };
    struct Core {
        Work work;
        Merge merge;
        std::shared_ptr<Run> running;
        std::shared_ptr<Run> waiting;
        bool pumping = false;
        int started = 0;
    };

    static QCoro::Task<void> pump(std::shared_ptr<Core> core) {
        core->pumping = true;
        while (core->running) {
            auto run = core->running;
            ++core->started;
            std::exception_ptr error;
            try {
                co_await core->work(run->ticket);
            } catch (...) {
                error = std::current_exception();
            }
            // Promote before waking anyone, so a requester woken below queues correctly.
            core->running = std::exchange(core->waiting, nullptr);
            if (error)
                run->result->setException(error);
            else
                run->result->setValue();
        }
        core->pumping = false;
    }

    std::shared_ptr<Core> core_;
};
