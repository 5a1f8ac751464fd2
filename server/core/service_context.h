#pragma once

// What the endpoint groups of the service share: its settings, its store, its outgoing mail
// and the signal that it is stopping.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/http_core.h"
#include "core/mail_outbox.h"
#include "core/store.h"

namespace service {

struct ServiceConfig {
    std::string host = "127.0.0.1";
    int port = 8787;  // 0 picks a free port
    std::filesystem::path dataDir;
    std::string tlsCert;
    std::string tlsKey;
    // New accounts wait for `grant-beta` instead of being admitted when they verify.
    bool manualBeta = false;
    // Routes that let client tests reach every failure of the transport (stalls, odd replies).
    bool testRoutes = false;
    // The OpenAI-compatible model server of the online assistant ("http(s)://host[:port]/v1");
    // empty when the assistant is not set up. The model of each tier falls back to
    // `assistantModel`; the API key is read from the environment variable named here, never
    // from the command line. The time limit must stay under the app's 150 seconds.
    std::string assistantUrl;
    std::string assistantModel;
    std::string assistantModelVelmo;
    std::string assistantModelKessa;
    std::string assistantKeyEnv = "BRELT_ASSISTANT_API_KEY";
    std::chrono::milliseconds assistantTimeout{std::chrono::seconds(120)};
    // Questions per account and minute.
    std::size_t assistantPerMinute = 20;
    // Writes per account and minute: messages and job saves per team, uploads over all.
    std::size_t messagesPerMinute = 60;
    std::size_t jobWritesPerMinute = 300;
    std::size_t uploadsPerMinute = 60;
    // Per account and hour: team invitations sent and teams created.
    std::size_t invitationsPerHour = 200;
    std::size_t teamsPerHour = 20;
    // Bytes of stored files per team, and per account over its teams and shared jobs.
    std::int64_t teamQuotaBytes = 5LL * 1000 * 1000 * 1000;
    std::int64_t accountQuotaBytes = 2LL * 1000 * 1000 * 1000;
    // Open connections from one client address.
    std::size_t connectionsPerAddress = 512;
    // Bodies over a megabyte are handled two at a time; the rest wait their turn, at most this
    // many at once (waiting or handled) from one client address and each at most this long.
    std::size_t largeBodiesPerAddress = 8;
    std::chrono::milliseconds largeBodyWait{std::chrono::seconds(10)};
    // Writes waiting for the store's one writer at once (a share of the request threads), and
    // how long each may wait; past either, a 503 with a sentence.
    std::size_t writeWaiters = 32;
    std::chrono::milliseconds writeWait{std::chrono::seconds(10)};
    // An upload must bring at least this many bytes a second over each window, or it is closed.
    std::size_t uploadMinRate = 16 * 1024;
    std::chrono::seconds uploadRateWindow{30};
    // Runs before each piece of upload disk work; tests hold it to stand for a frozen disk.
    std::function<void()> diskGate;
    // Runs with the store's writer held, before each write; tests hold it to stand for a stalled
    // disk under the database.
    std::function<void()> writeGate;
    // Where the service log goes (one line each: why a request failed, never its query, body
    // or credentials); standard error when not set.
    std::function<void(const std::string&)> log;
    // The clock of the contact limits and expiries, in epoch milliseconds; the system clock
    // when not set (tests move it forward instead of waiting).
    std::function<std::int64_t()> clock;
};

// The default data folder: $XDG_DATA_HOME, else ~/.local/share, then Brelt/service.
std::filesystem::path defaultDataDir();

// Creates the data folder (owner-only) and gives the database file inside it.
std::filesystem::path prepareDataDir(const std::filesystem::path& dataDir);

class ServiceContext {
public:
    explicit ServiceContext(ServiceConfig config);

    const ServiceConfig& config() const { return config_; }
    Store& store() { return *store_; }
    MailOutbox& mail() { return *mail_; }
    RateLimiter& messageRate() { return messageRate_; }
    RateLimiter& jobWriteRate() { return jobWriteRate_; }
    RateLimiter& uploadRate() { return uploadRate_; }
    RateLimiter& invitationRate() { return invitationRate_; }
    RateLimiter& teamCreationRate() { return teamCreationRate_; }

    // Epoch milliseconds by the configured clock.
    std::int64_t now() const;

    // One line to the service log, with the time in front.
    void log(const std::string& line) const;

    // Waits up to `duration`; returns early (false) when the service starts stopping.
    bool sleepUnlessStopping(std::chrono::milliseconds duration);
    void beginStopping();
    bool stopping() const { return stopping_; }

private:
    ServiceConfig config_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<MailOutbox> mail_;
    RateLimiter messageRate_;
    RateLimiter jobWriteRate_;
    RateLimiter uploadRate_;
    RateLimiter invitationRate_;
    RateLimiter teamCreationRate_;
    std::atomic<bool> stopping_{false};
    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
};

}  // namespace service
