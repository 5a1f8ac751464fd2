#pragma once

// Password hashing on a small pool of its own. Each Argon2id hash takes tens of megabytes and
// a tenth of a second, so a burst of log-ins must neither run unbounded in parallel (memory)
// nor queue without end (every caller waiting): at most `threads` hashes run, at most `queue`
// wait, and a caller beyond that is refused at once with a 429 sentence.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace service {

class HashPool {
public:
    HashPool(std::size_t threads, std::size_t queue);
    ~HashPool();
    HashPool(const HashPool&) = delete;
    HashPool& operator=(const HashPool&) = delete;

    // The pool size for this machine: the cores, but no more hashes at once than memory allows.
    static std::size_t defaultThreads();

    // Refuses (ApiError 429) when a job would be refused now: for callers that can tell before
    // doing any other work for a request that needs a hash.
    void admitOrRefuse();

    // Runs `work` on the pool and waits for its result (or its exception). Throws ApiError 429
    // when the pool is full.
    template <typename Work>
    auto run(Work&& work) -> decltype(work()) {
        std::packaged_task<decltype(work())()> task(std::forward<Work>(work));
        auto result = task.get_future();
        submit([&task] { task(); });
        return result.get();
    }

private:
    void submit(std::function<void()> job);

    std::size_t queueLimit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace service
