#pragma once

// A chain of pending operations: each caller waits for the one before it, whatever its
// outcome, so work that must not interleave runs strictly in call order on the UI thread
// without any lock.

#include <QCoro/QCoroTask>

#include <coroutine>
#include <memory>
#include <vector>

class StorageCompletion {
public:
    bool done() const { return done_; }
    // Marks the completion done and resumes every waiter on a later turn of the event
    // loop, so a long chain never nests one operation inside the end of another.
    void complete();

    auto wait() {
        struct Awaiter {
            StorageCompletion* completion;
            bool await_ready() const noexcept { return completion->done_; }
            void await_suspend(std::coroutine_handle<> handle) { completion->waiters_.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

private:
    bool done_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

class StorageChain {
public:
    // Held for the length of one operation; completes its place in the chain when it is
    // destroyed, so a return and an exception both let the next operation go.
    class Turn {
    public:
        Turn() = default;
        explicit Turn(std::shared_ptr<StorageCompletion> completion) : completion_(std::move(completion)) {}
        Turn(Turn&& other) noexcept = default;
        Turn& operator=(Turn&& other) noexcept {
            if (this != &other) {
                release();
                completion_ = std::move(other.completion_);
            }
            return *this;
        }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn() { release(); }
        void release() {
            if (completion_) {
                completion_->complete();
                completion_.reset();
            }
        }

    private:
        std::shared_ptr<StorageCompletion> completion_;
    };

    StorageChain();

    // Takes a place at the end of the chain at once (the call itself, not the await, fixes
    // the order) and completes when every earlier place has been released.
    QCoro::Task<Turn> enter();

    // Completes when everything queued so far has finished.
    QCoro::Task<void> drain();

    bool idle() const { return tail_->done(); }

private:
    std::shared_ptr<StorageCompletion> tail_;
};
