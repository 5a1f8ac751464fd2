/*
 * Sets up what the request handlers share. Construction prepares the data folder, opens the
 * database in it and clears unfinished mail. The clock and the log go through the configured hooks
 * when these are set. Sleeping and stopping meet in one flag with a mutex and a condition
 * variable, so a waiting thread wakes when the service stops.
 */
#include "core/service_context.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <system_error>

namespace service {

std::filesystem::path defaultDataDir() {
    std::filesystem::path base;
    // A variable that is set but empty counts as unset, so an empty XDG_DATA_HOME falls through to
    // HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        throw std::runtime_error("Neither XDG_DATA_HOME nor HOME is set, so pass --data DIR.");
    }
    return base / "Brelt" / "service";
}

std::filesystem::path prepareDataDir(const std::filesystem::path& dataDir) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec || !std::filesystem::is_directory(dataDir)) {
        throw std::runtime_error("The data folder " + dataDir.string() + " could not be created.");
    }
    std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    return dataDir / "service.sqlite3";
}

// The limiters read config_, not the moved-from parameter, so config_ has to stay declared before
// them in the class.
ServiceContext::ServiceContext(ServiceConfig config)
    : config_(std::move(config)),
      messageRate_(config_.messagesPerMinute, std::chrono::minutes(1)),
      jobWriteRate_(config_.jobWritesPerMinute, std::chrono::minutes(1)),
      uploadRate_(config_.uploadsPerMinute, std::chrono::minutes(1)),
      invitationRate_(config_.invitationsPerHour, std::chrono::hours(1)),
      teamCreationRate_(config_.teamsPerHour, std::chrono::hours(1)) {
    // The folder has to exist before the store opens its database there.
    const auto database = prepareDataDir(config_.dataDir);
    store_ = std::make_unique<Store>(database);
    store_->setWriteLimits({config_.writeWaiters, config_.writeWait});
    store_->setWriteGate(config_.writeGate);
    mail_ = std::make_unique<MailOutbox>(config_.dataDir / "mail");
    if (const auto removed = mail_->removeUnfinished(); removed > 0) {
        log("Removed " + std::to_string(removed) + " unfinished mail file(s) left by an earlier stop.");
    }
}

std::int64_t ServiceContext::now() const {
    if (config_.clock) return config_.clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void ServiceContext::log(const std::string& line) const {
    if (config_.log) return config_.log(line);
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::fprintf(stderr, "%s %s\n", stamp, line.c_str());
}

bool ServiceContext::sleepUnlessStopping(std::chrono::milliseconds duration) {
    std::unique_lock lock(stopMutex_);
    // wait_for returns the flag's final value, true when stopping, hence the negation; a flag that
    // is already set ends the wait at once.
    return !stopSignal_.wait_for(lock, duration, [this] { return stopping_.load(); });
}

void ServiceContext::beginStopping() {
    {
        // Changing the flag under the mutex keeps a waiter from testing it, missing the
        // notification and sleeping its full time.
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
}

}  // namespace service
