// Loopback load on the local online service: 32 keep-alive connections for 20 seconds (set
// BRELT_LOAD_SECONDS / BRELT_LOAD_CONNECTIONS to change), half of them asking GET
// /api/auth/me and half registering the network profile. Reports requests per second and
// the 99th-percentile latency of each.

#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "core/brelt_service.h"
#include "service/identity_kdf.h"

namespace {

using Clock = std::chrono::steady_clock;

int envNumber(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::max(1, std::atoi(value)) : fallback;
}

std::string newestCode(const std::filesystem::path& mail) {
    std::string newest;
    for (const auto& entry : std::filesystem::directory_iterator(mail)) {
        if (entry.path().filename().string() > newest) newest = entry.path().filename().string();
    }
    std::ifstream in(mail / newest);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::string(boost::json::parse(content).at("code").as_string());
}

double percentile(std::vector<double>& values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[index];
}

void ServiceLoad(benchmark::State& state) {
    const int seconds = envNumber("BRELT_LOAD_SECONDS", 20);
    const int connections = envNumber("BRELT_LOAD_CONNECTIONS", 32);
    const auto dataDir =
        std::filesystem::temp_directory_path() / ("brelt-service-load-" + std::to_string(::getpid()));

    for (auto _ : state) {
        service::ServiceConfig config;
        config.host = "127.0.0.1";
        config.port = 0;
        config.dataDir = dataDir;
        service::BreltService server(config);
        server.start();

        const std::string email = "load@example.com";
        const std::string password = "correct horse battery";
        httplib::Client setup("127.0.0.1", server.port());
        setup.Post("/api/auth/signup",
                   boost::json::serialize(
                       boost::json::object{{"name", "Load Test"}, {"email", email}, {"password", password}}),
                   "application/json");
        setup.Post("/api/auth/verify-email",
                   boost::json::serialize(
                       boost::json::object{{"email", email}, {"code", newestCode(dataDir / "mail")}}),
                   "application/json");
        auto login =
            setup.Post("/api/auth/login",
                       boost::json::serialize(boost::json::object{{"email", email}, {"password", password}}),
                       "application/json");
        if (!login || login->status != 200) {
            state.SkipWithError("The load account could not log in.");
            break;
        }
        const std::string session = std::string(boost::json::parse(login->body).at("token").as_string());
        const std::string token = identity_kdf::derivePersonalToken(email, password);
        const std::string profile = boost::json::serialize(
            boost::json::object{{"code", identity_kdf::derivedPersonalCode("Load Test", email)},
                                {"token", token},
                                {"name", "Load Test"},
                                {"email", email}});

        std::mutex merge;
        std::vector<double> meLatencies;
        std::vector<double> profileLatencies;
        std::atomic<long> failures{0};
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        std::vector<std::thread> workers;
        for (int i = 0; i < connections; ++i) {
            workers.emplace_back([&, i] {
                httplib::Client client("127.0.0.1", server.port());
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);
                const bool asksMe = i % 2 == 0;
                const httplib::Headers headers =
                    asksMe ? httplib::Headers{{"Authorization", "Bearer " + session}}
                           : httplib::Headers{{"X-Brelt-Email", email}, {"X-Brelt-Token", token}};
                std::vector<double> local;
                while (Clock::now() < end) {
                    const auto started = Clock::now();
                    auto result =
                        asksMe ? client.Get("/api/auth/me", headers)
                               : client.Post("/api/network-profile", headers, profile, "application/json");
                    const double ms =
                        std::chrono::duration<double, std::milli>(Clock::now() - started).count();
                    if (!result || result->status != 200) {
                        if (failures++ < 5) {
                            std::cerr
                                << "request failed: "
                                << (result ? "status " + std::to_string(result->status) + " " + result->body
                                           : httplib::to_string(result.error()))
                                << "\n";
                        }
                        continue;
                    }
                    local.push_back(ms);
                }
                std::lock_guard lock(merge);
                auto& target = asksMe ? meLatencies : profileLatencies;
                target.insert(target.end(), local.begin(), local.end());
            });
        }
        for (auto& worker : workers) worker.join();
        server.stop();

        const double meCount = static_cast<double>(meLatencies.size());
        const double profileCount = static_cast<double>(profileLatencies.size());
        state.counters["me_rps"] = meCount / seconds;
        state.counters["me_p99_ms"] = percentile(meLatencies, 0.99);
        state.counters["profile_rps"] = profileCount / seconds;
        state.counters["profile_p99_ms"] = percentile(profileLatencies, 0.99);
        state.counters["total_rps"] = (meCount + profileCount) / seconds;
        state.counters["failures"] = static_cast<double>(failures.load());
        state.counters["connections"] = connections;
    }
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}

BENCHMARK(ServiceLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
