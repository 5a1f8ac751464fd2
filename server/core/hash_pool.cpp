#include "core/hash_pool.h"

#include <algorithm>

#include "core/http_core.h"

namespace service {

namespace {
// Two Argon2id hashes of 64 MiB each keep the service's peak memory far below 256 MB during a
// log-in flood; a third would still fit, but buys little on a local service.
constexpr std::size_t kMaxHashThreads = 2;
}  // namespace

std::size_t HashPool::defaultThreads() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxHashThreads);
}

HashPool::HashPool(std::size_t threads, std::size_t queue) : queueLimit_(queue) {
    for (std::size_t i = 0; i < std::max<std::size_t>(1, threads); ++i) {
        threads_.emplace_back([this] {
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock lock(mutex_);
                    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                    // Jobs already accepted still run: their callers are waiting for them.
                    if (jobs_.empty()) return;
                    job = std::move(jobs_.front());
                    jobs_.pop_front();
                }
                job();
            }
        });
    }
}

HashPool::~HashPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

namespace {
const char* const kBusy = "Brelt is busy signing people in. Please try again in a moment.";
}  // namespace

void HashPool::admitOrRefuse() {
    std::lock_guard lock(mutex_);
    if (jobs_.size() >= queueLimit_) throw ApiError(429, kBusy);
}

void HashPool::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (jobs_.size() >= queueLimit_) throw ApiError(429, kBusy);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

}  // namespace service
