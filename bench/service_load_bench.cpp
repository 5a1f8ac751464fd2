// Loopback load on the local online service.
//
// ServiceLoad: 32 keep-alive connections for 20 seconds (set BRELT_LOAD_SECONDS /
// BRELT_LOAD_CONNECTIONS to change), half of them asking GET /api/auth/me and half registering
// the network profile. Reports requests per second and the 99th-percentile latency of each.
//
// TeamReadLoad: the same 32 connections for the same 20 seconds, each cycling through the seven
// reads a team member's refresh makes of one team (workspace, members, messages, jobs, files,
// schedule, conversations) holding 50 messages, 20 jobs and 20 sessions. Reports requests per
// second and the 99th-percentile latency over all seven.
//
// ContactLoad: the same 32 connections for the same 20 seconds, split over five requests of a
// contact's refresh and writes: GET /api/auth/me (the reference), GET /api/team-messages of a
// contact holding 50 messages, POST /api/team-messages to a contact, GET /api/shared-jobs over
// 20 shared jobs, and POST /api/network-requests (a contact request by personal code, repeated
// while pending as the app's retries are). Reports each one's rate and p99, and each POST's
// p99 as a ratio to that of /me in the same run (goal: at most 5).
//
// TeamMessageLoad: the same 32 connections for the same 20 seconds on a team holding 500 chat
// messages: a third ask GET /api/auth/me, a third post chat messages (each with its own
// message id, as the composer sends them) and a third read the team's messages. Reports
// requests per second and the 99th-percentile latency of each; the posts' p99 against /me's.
//
// TeamFileTransfer: the `brelt-service` program beside this one takes a 50 MB team file upload
// and gives it back as a download, each timed against streaming the same bytes over one plain
// loopback HTTP request in the same run (ratio = service / plain); reports how much the
// service's peak resident memory grew.
//
// HostileLoad: the `brelt-service` program beside this one, under attack for
// BRELT_HOSTILE_SECONDS (10) per phase: 300 slow clients with normal load beside them (p99 of
// the normal requests), a 256-connection log-in flood with GET /api/auth/me beside it (p99 of
// /me), then bodies and headers meant to exhaust memory (a gigabyte chunked, a gzip bomb, a
// body without a length, two million header lines, 600 e-mails of 1 MB, 40 hanging 8 MiB
// bodies). Reports the service's peak resident memory over all of it.
//
// TeamScaleLoad: see below; /me beside a team mix on 5,000- and 50,000-message teams, a slow
// 50 MB upload and the peak resident memory of the run.
//
// FairShareLoad: see below; /me and a small write alone and beside two questions waiting on a
// slow model and a crowd of large bodies that no account is found for.

#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/brelt_service.h"
#include "service/identity_kdf.h"
#include "support/test_model_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// Unset and empty both give the fallback. Anything else goes through atoi and is raised to at
// least 1, so "0", "-5" and "abc" all give 1. Callers rely on that when they divide by the result.
int envNumber(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::max(1, std::atoi(value)) : fallback;
}

// Takes the file whose name sorts last, so it relies on later mails having greater names. It is
// called straight after a sign-up, and accounts are made one after another, so the last mail is
// that account's. Content that is not JSON, or has no "code", makes it throw.
std::string newestCode(const std::filesystem::path& mail) {
    std::string newest;
    for (const auto& entry : std::filesystem::directory_iterator(mail)) {
        if (entry.path().filename().string() > newest) newest = entry.path().filename().string();
    }
    std::ifstream in(mail / newest);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::string(boost::json::parse(content).at("code").as_string());
}

// Sorts the caller's vector in place, then takes the value at p * (n - 1), rounded down. For 200
// values and p = 0.99 that is 197.01, so index 197, the third largest. With p = 1 it is the
// maximum, and an empty list gives 0.
double percentile(std::vector<double>& values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[index];
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What the keep-alive connections of a load run ask: connection i sends kind i % kinds, its
// n-th request being send(client, kind, i, n).
struct RequestMix {
    // Must be at least 1, because connections are dealt out by i % kinds. The split need not be
    // even: 32 connections over three kinds give 11, 11 and 10. With fewer connections than kinds
    // the last kinds get no samples.
    int kinds = 1;
    // Called from all the worker threads at once, so it may only read what it captures. The client
    // passed in belongs to the calling connection and is not shared.
    std::function<httplib::Result(httplib::Client&, int kind, int i, long n)> send;
    // The first words of the lines that tell the first few failures' reasons; without it
    // failures are only counted.
    std::function<std::string(int kind)> failed;
};

// What a run measured. Only requests answered with status 200 have a latency here; the others are
// just counted, over all kinds together. The latencies therefore have to be read beside the
// failure count.
struct LoadRun {
    std::vector<std::vector<double>> latencies;  // per kind, in milliseconds
    long failures = 0;
};

// Runs the mix on `connections` connections until `end`. With a subnet, each sixteen
// connections come from an address of their own (127.0.subnet.x), well within the service's
// bound per address.
LoadRun runLoad(int port, int connections, Clock::time_point end, const RequestMix& mix, int subnet = 0) {
    // Guards run.latencies. Each worker collects its times in a list of its own and takes the lock
    // once, after its last request, so the workers don't wait for each other while they are being
    // timed.
    std::mutex merge;
    LoadRun run;
    run.latencies.resize(static_cast<std::size_t>(mix.kinds));
    std::atomic<long> failures{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < connections; ++i) {
        workers.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", port);
            if (subnet > 0)
                client.set_interface("127.0." + std::to_string(subnet) + "." + std::to_string(1 + i / 16));
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            const int kind = i % mix.kinds;
            std::vector<double> local;
            // The time is checked only before a request. One that started just before the end
            // still runs to its reply and is counted, so a run can last a little longer than it
            // was set to.
            for (long n = 0; Clock::now() < end; ++n) {
                const auto started = Clock::now();
                // The next request waits for this reply, so each connection has at most one under
                // way. A slower service is asked less often, which shows in the rate as well as in
                // the latencies.
                httplib::Result result = mix.send(client, kind, i, n);
                const double ms = msSince(started);
                if (!result || result->status != 200) {
                    // The increment stands first in the condition so that a mix without reasons
                    // still counts its failures. It gives the old value, so failures 0 to 4 print
                    // a line and later ones don't, across all the workers together.
                    if (failures++ < 5 && mix.failed) {
                        std::cerr << mix.failed(kind) << ": "
                                  << (result ? "status " + std::to_string(result->status) + " " + result->body
                                             : httplib::to_string(result.error()))
                                  << "\n";
                    }
                    continue;
                }
                local.push_back(ms);
            }
            std::lock_guard lock(merge);
            auto& target = run.latencies[static_cast<std::size_t>(kind)];
            target.insert(target.end(), local.begin(), local.end());
        });
    }
    // The workers write into run and refer to locals of this function, so all of them must have
    // ended before the result is read or returned.
    for (auto& worker : workers) worker.join();
    run.failures = failures.load();
    return run;
}

Clock::time_point secondsFromNow(int seconds) { return Clock::now() + std::chrono::seconds(seconds); }

// What an in-process load run is set to (BRELT_LOAD_SECONDS, BRELT_LOAD_CONNECTIONS) and where
// its service is.
struct LoadBench {
    // Both settings are read from the environment when the object is made. port stays 0 until the
    // service has started and been asked for it.
    int seconds = envNumber("BRELT_LOAD_SECONDS", 20);
    int connections = envNumber("BRELT_LOAD_CONNECTIONS", 32);
    std::filesystem::path dataDir;
    int port = 0;

    // The mix on every connection for the set time, from addresses of the subnet.
    LoadRun run(const RequestMix& mix, int subnet) const {
        return runLoad(port, connections, secondsFromNow(seconds), mix, subnet);
    }
};

// The in-process service on a free loopback port.
service::ServiceConfig loopbackConfig(const std::filesystem::path& dataDir) {
    // Port 0 lets the system pick a free one, so the real number is known only after start(), from
    // server.port().
    service::ServiceConfig config;
    config.host = "127.0.0.1";
    config.port = 0;
    config.dataDir = dataDir;
    // The load runs measure how fast the service answers, not its per-account write rates.
    config.messagesPerMinute = config.jobWritesPerMinute = config.uploadsPerMinute = 1u << 30;
    return config;
}

// Used for the sign-up, for the log-in and for deriving the personal token. The three have to
// agree, or the token would belong to a different password.
constexpr const char* kPassword = "correct horse battery";

// The two credentials of one account. They are not interchangeable here: requests with the
// X-Brelt-Token header carry the personal token, and those with an Authorization header carry the
// session.
struct LoadAccount {
    std::string token;    // the personal token, for the collaboration requests
    std::string session;  // the log-in session, for the bearer requests
    // Looks at the session alone, which loadAccount fills only after a log-in with status 200.
    bool ok() const { return !session.empty(); }
};

// Signs up, verifies and logs in `email`; both empty when the log-in fails.
LoadAccount loadAccount(httplib::Client& setup, const std::filesystem::path& dataDir,
                        const std::string& email) {
    // The order matters: the sign-up puts a mail with the code into the data folder, the second
    // request sends that code back, and only then is the log-in tried. dataDir must be the folder
    // the running service was given, since the mail is read straight from disk.
    setup.Post("/api/auth/signup",
               boost::json::serialize(
                   boost::json::object{{"name", "Load Test"}, {"email", email}, {"password", kPassword}}),
               "application/json");
    setup.Post(
        "/api/auth/verify-email",
        boost::json::serialize(boost::json::object{{"email", email}, {"code", newestCode(dataDir / "mail")}}),
        "application/json");
    auto login =
        setup.Post("/api/auth/login",
                   boost::json::serialize(boost::json::object{{"email", email}, {"password", kPassword}}),
                   "application/json");
    // The status of this reply decides the outcome; the replies to the two requests before it are
    // not looked at.
    if (!login || login->status != 200) return {};
    // The personal token is worked out here from the e-mail and password, not fetched. Only the
    // session comes from the service, as the "token" of the log-in reply.
    return {identity_kdf::derivePersonalToken(email, kPassword),
            std::string(boost::json::parse(login->body).at("token").as_string())};
}

// Skips the run when its account could not log in.
bool loggedIn(benchmark::State& state, const LoadAccount& account) {
    // SkipWithError marks the benchmark as failed but does not leave the function. Callers must
    // stop by themselves when this gives false.
    if (!account.ok()) state.SkipWithError("The load account could not log in.");
    return account.ok();
}

// The network profile the /me-and-profile load registers again and again.
std::string loadProfile(const std::string& email, const std::string& token) {
    // The name has to be the one the code is derived from, so "Load Test" stands in both places.
    // The body is the same at each call for an account, and a load run sends it over and over.
    return boost::json::serialize(
        boost::json::object{{"code", identity_kdf::derivedPersonalCode("Load Test", email)},
                            {"token", token},
                            {"name", "Load Test"},
                            {"email", email}});
}

// Registers the team "Site safety" of `email`'s, with the owner as its one member, through
// post(path, body).
template <typename Post>
bool registerLoadTeam(const Post& post, const std::string& email, const std::string& teamId,
                      const std::string& teamToken, const char* description) {
    // The member is added only if the team was accepted, because && stops at the first false. The
    // owner joins with the same token that was registered as ownerToken; the member token is only
    // stored with the team.
    return post("/api/team-workspaces", {{"id", teamId},
                                         {"ownerToken", teamToken},
                                         {"memberToken", std::string(48, 'b')},
                                         {"name", "Site safety"},
                                         {"description", description},
                                         {"ownerName", "Load Test"},
                                         {"ownerEmail", email}}) &&
           post("/api/team-members",
                {{"workspaceId", teamId}, {"token", teamToken}, {"name", "Load Test"}, {"email", email}});
}

// Each kind's rate and p99 as "<name>_rps" and "<name>_p99_ms", and the failures; gives the p99s.
std::vector<double> countKinds(benchmark::State& state, const std::vector<const char*>& names, LoadRun& run,
                               int seconds) {
    // The names must stand in the order of the kind numbers, and there may not be more of them
    // than the run has kinds. percentile() sorts each list in place, which is why the run is not
    // const.
    std::vector<double> p99(names.size());
    for (std::size_t kind = 0; kind < names.size(); ++kind) {
        // The rate covers successful replies only and divides by the set seconds, not the measured
        // ones: 4,000 replies in a run of 20 seconds give 200.
        state.counters[std::string(names[kind]) + "_rps"] =
            static_cast<double>(run.latencies[kind].size()) / seconds;
        p99[kind] = percentile(run.latencies[kind], 0.99);
        state.counters[std::string(names[kind]) + "_p99_ms"] = p99[kind];
    }
    state.counters["failures"] = static_cast<double>(run.failures);
    return p99;
}

// The frame of the in-process load runs: a fresh service each run on a data folder of its own
// (removed afterwards). `body` sets up its data through `setup`, runs its mix and writes its
// figures, or answers false when it skipped with an error.
template <typename Body>
void inProcessLoad(benchmark::State& state, const std::string& folder, Body body) {
    LoadBench bench;
    // The process id in the name keeps two benchmark processes running at the same time out of
    // each other's data.
    bench.dataDir = std::filesystem::temp_directory_path() / (folder + "-" + std::to_string(::getpid()));
    for (auto _ : state) {
        service::BreltService server(loopbackConfig(bench.dataDir));
        server.start();
        // Read after start(), since the configuration asks for port 0 and the system chooses the
        // number.
        bench.port = server.port();
        httplib::Client setup("127.0.0.1", bench.port);
        const bool ran = body(std::as_const(bench), setup);
        // The service is stopped before the result of `body` is looked at, so a skipped run shuts
        // it down as well.
        server.stop();
        if (!ran) break;
        state.counters["connections"] = bench.connections;
    }
    // With an error code the removal reports a failure there instead of throwing, so leftover
    // files can't end the benchmark program.
    std::error_code ec;
    std::filesystem::remove_all(bench.dataDir, ec);
}

void ServiceLoad(benchmark::State& state) {
    inProcessLoad(state, "brelt-service-load", [&](const LoadBench& bench, httplib::Client& setup) {
        const std::string email = "load@example.com";
        const LoadAccount account = loadAccount(setup, bench.dataDir, email);
        if (!loggedIn(state, account)) return false;
        const std::string profile = loadProfile(email, account.token);
        // The two kinds of request prove who they are in different ways: /me with the log-in
        // session, the profile with the e-mail and the personal token.
        const httplib::Headers bearer{{"Authorization", "Bearer " + account.session}};
        const httplib::Headers identity{{"X-Brelt-Email", email}, {"X-Brelt-Token", account.token}};
        // Even connections ask /me and odd ones register the profile, 16 of each with the default
        // 32. The lambdas refer to the headers and the body above, which live until run() has
        // joined its threads.
        const RequestMix mix{2,
                             [&](httplib::Client& client, int kind, int, long) {
                                 return kind == 0 ? client.Get("/api/auth/me", bearer)
                                                  : client.Post("/api/network-profile", identity, profile,
                                                                "application/json");
                             },
                             [](int) { return std::string("request failed"); }};
        LoadRun run = bench.run(mix, 30);

        countKinds(state, {"me", "profile"}, run, bench.seconds);
        state.counters["total_rps"] =
            static_cast<double>(run.latencies[0].size() + run.latencies[1].size()) / bench.seconds;
        return true;
    });
}

// One iteration is enough, because the body itself keeps going for the set number of seconds. Real
// time is used because the work happens on other threads, and the processor time of this one would
// say little about it.
BENCHMARK(ServiceLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void TeamReadLoad(benchmark::State& state) {
    inProcessLoad(state, "brelt-service-team-load", [&](const LoadBench& bench, httplib::Client& setup) {
        const std::string email = "owner@example.com";
        const LoadAccount account = loadAccount(setup, bench.dataDir, email);
        if (!loggedIn(state, account)) return false;
        const std::string& token = account.token;
        const httplib::Headers headers{{"X-Brelt-Email", email}, {"X-Brelt-Token", token}};
        const std::string teamId = "team-1700000000000000";
        const std::string teamToken(48, 'a');
        const auto post = [&](const char* path, const boost::json::object& body) {
            auto result = setup.Post(path, headers, boost::json::serialize(body), "application/json");
            return result && result->status == 200;
        };
        // From here on each write is tried only while `ready` holds, so the first refusal ends the
        // seeding and is reported once below. A partly filled team is never measured.
        bool ready = registerLoadTeam(post, email, teamId, teamToken, "Weekly inspections");
        for (int i = 0; ready && i < 50; ++i) {
            ready =
                post("/api/team-messages", {{"workspaceId", teamId},
                                            {"token", teamToken},
                                            {"authorName", "Load Test"},
                                            {"authorEmail", email},
                                            {"body", "Message " + std::to_string(i) + " about the site"}});
        }
        // Each job carries 2,400 characters of description and document text, so the twenty
        // together hold 48,000 and the job list is not a trivial read.
        for (int i = 0; ready && i < 20; ++i) {
            ready = post("/api/team-jobs",
                         {{"workspaceId", teamId},
                          {"token", teamToken},
                          {"actorEmail", email},
                          {"actorToken", token},
                          {"job",
                           {{"id", "job-" + std::to_string(i)},
                            {"title", "Inspection " + std::to_string(i)},
                            {"description", std::string(400, 'd')},
                            {"status", "ready"},
                            {"values", boost::json::object{{"q1", "yes"}, {"q2", "Ladder checked"}}},
                            {"documentBody", std::string(2000, 'b')},
                            {"createdAt", "2026-01-05T09:00:00.000"},
                            {"updatedAt", "2026-01-05T09:00:00.000"}}}});
        }
        for (int i = 0; ready && i < 20; ++i) {
            ready = post("/api/team-schedule", {{"workspaceId", teamId},
                                                {"token", teamToken},
                                                {"actorEmail", email},
                                                {"actorToken", token},
                                                {"session",
                                                 {{"id", "session-" + std::to_string(i)},
                                                  {"title", "Toolbox talk"},
                                                  {"date", "2026-01-06"},
                                                  {"start", 540 + i},
                                                  {"duration", 30}}}});
        }
        if (!ready) {
            state.SkipWithError("The load team could not be set up.");
            return false;
        }
        // All seven reads take the same two parameters, so the query is built once. The id and the
        // token consist of plain letters, digits and hyphens, which need no escaping in a URL.
        const std::string pair = "?workspaceId=" + teamId + "&token=" + teamToken;
        const std::vector<std::string> reads = {
            "/api/team-workspaces", "/api/team-members",  "/api/team-messages", "/api/team-jobs",
            "/api/team-files",      "/api/team-schedule", "/api/team-channels"};

        // Each connection starts at its own place in the cycle.
        const RequestMix mix{1,
                             [&](httplib::Client& client, int, int i, long n) {
                                 // Connection 3 begins with the jobs at index 3 and goes on
                                 // through files, schedule and channels, then returns to the
                                 // workspace at n = 4, since (3 + 4) % 7 is 0. The seven reads are
                                 // thus mixed from the first moment.
                                 const auto at = static_cast<std::size_t>(i) + static_cast<std::size_t>(n);
                                 return client.Get(reads[at % reads.size()] + pair, headers);
                             },
                             nullptr};
        // The mix has a single kind, so the seven reads share one list of latencies, and the p99
        // is over all of them together.
        LoadRun run = bench.run(mix, 31);

        countKinds(state, {"team_read"}, run, bench.seconds);
        return true;
    });
}

BENCHMARK(TeamReadLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The chat's two requests beside the lightest authenticated read.
void TeamMessageLoad(benchmark::State& state) {
    inProcessLoad(state, "brelt-service-chat-load", [&](const LoadBench& bench, httplib::Client& setup) {
        const std::string email = "chat@example.com";
        const LoadAccount account = loadAccount(setup, bench.dataDir, email);
        if (!loggedIn(state, account)) return false;
        const httplib::Headers identity{{"X-Brelt-Email", email}, {"X-Brelt-Token", account.token}};
        const std::string teamId = "team-1700000000000001";
        const std::string teamToken(48, 'a');
        const auto post = [&](const char* path, const boost::json::object& body) {
            auto result = setup.Post(path, identity, boost::json::serialize(body), "application/json");
            return result && result->status == 200;
        };
        // The id is the only part that changes. Seeds use "seed-" and the load "load-", followed
        // by the connection and the request number, such as "load-4-17", so no two posts of a run
        // share an id.
        const auto message = [&](const std::string& id) {
            return boost::json::serialize(
                boost::json::object{{"workspaceId", teamId},
                                    {"token", teamToken},
                                    {"authorName", "Load Test"},
                                    {"authorEmail", email},
                                    {"body", "Scaffold on level 3 checked, two ties replaced."},
                                    {"channelId", "general"},
                                    {"replyTo", ""},
                                    {"messageId", id}});
        };
        bool ready = registerLoadTeam(post, email, teamId, teamToken, "Chat load");
        // These are the starting messages only. The posting connections write to the same team
        // that the reading ones ask about, so it grows while the run goes on.
        for (int i = 0; ready && i < 500; ++i) {
            auto result = setup.Post("/api/team-messages", identity, message("seed-" + std::to_string(i)),
                                     "application/json");
            ready = result && result->status == 200;
        }
        if (!ready) {
            state.SkipWithError("The chat load team could not be set up.");
            return false;
        }
        const std::string readPath = "/api/team-messages?workspaceId=" + teamId + "&token=" + teamToken;

        // The values do three jobs: they are the i % 3 that picks a connection's request, the
        // index into the latencies and the index into p99. The names given to countKinds must
        // follow the same order.
        enum Kind { Me, Post, Read };
        const httplib::Headers bearer{{"Authorization", "Bearer " + account.session}};
        const RequestMix mix{
            3,
            [&](httplib::Client& client, int kind, int i, long n) {
                // Connections 0, 3, 6 and so on ask /me, 1, 4, 7 post, and 2, 5, 8 read. The
                // post's body is built anew each time because of its id, and that small cost falls
                // inside the measured time.
                return kind == Me ? client.Get("/api/auth/me", bearer)
                       : kind == Post
                           ? client.Post("/api/team-messages", identity,
                                         message("load-" + std::to_string(i) + "-" + std::to_string(n)),
                                         "application/json")
                           : client.Get(readPath, identity);
            },
            [](int) { return std::string("request failed"); }};
        LoadRun run = bench.run(mix, 32);

        const std::vector<double> p99 =
            countKinds(state, {"me", "message_post", "message_read"}, run, bench.seconds);
        // Goal: the posts' p99 within 5x of /me's.
        state.counters["post_p99_vs_me"] = p99[Post] / p99[Me];
        return true;
    });
}

BENCHMARK(TeamMessageLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void ContactLoad(benchmark::State& state) {
    inProcessLoad(state, "brelt-service-contact-load", [&](const LoadBench& bench, httplib::Client& setup) {
        const std::string ana = "ana@example.com";
        const std::string bo = "bo@example.com";
        // The accounts are made one after the other on purpose. Each sign-up is followed by a look
        // for the newest mail, which would find the wrong code if two were under way together.
        const LoadAccount anaAccount = loadAccount(setup, bench.dataDir, ana);
        const LoadAccount boAccount = loadAccount(setup, bench.dataDir, bo);
        if (!anaAccount.ok() || !boAccount.ok()) {
            state.SkipWithError("The load accounts could not log in.");
            return false;
        }
        const std::string& session = anaAccount.session;
        const std::string& anaToken = anaAccount.token;
        const std::string& boToken = boAccount.token;
        const httplib::Headers anaHeaders{{"X-Brelt-Email", ana}, {"X-Brelt-Token", anaToken}};
        const httplib::Headers boHeaders{{"X-Brelt-Email", bo}, {"X-Brelt-Token", boToken}};
        // Takes the headers as a parameter because both people act in this set-up: Ana with hers,
        // Bo with his.
        const auto post = [&](const httplib::Headers& headers, const char* path,
                              const boost::json::object& body) {
            auto result = setup.Post(path, headers, boost::json::serialize(body), "application/json");
            return result && result->status == 200;
        };
        const boost::json::object profile{{"version", 1},
                                          {"jobTitle", "Inspector"},
                                          {"email", ""},
                                          {"phone", ""},
                                          {"location", "Leeds"},
                                          {"teams", boost::json::array{"Site safety"}},
                                          {"jobs", boost::json::array{}},
                                          {"visibility", {{"professionalDetails", true}}},
                                          {"updatedAt", "2026-12-18T09:00:00"}};
        // Ana uses the owner token and Bo the member token, in both contacts. The token in a body
        // therefore has to match the person whose headers are sent.
        const std::string ownerToken(48, 'c');
        const std::string memberToken(48, 'd');
        // Two contacts: one read (its thread stays at 50 messages), one written to.
        bool ready = true;
        // Three writes for each contact, in this order: Ana creates the workspace naming Bo as its
        // member, then each of them joins with their own token. A refusal stops the chain and
        // leaves `ready` false for what follows.
        for (const char* id : {"contact-read", "contact-write"}) {
            ready = ready &&
                    post(anaHeaders, "/api/team-workspaces",
                         {{"id", id},
                          {"ownerToken", ownerToken},
                          {"memberToken", memberToken},
                          {"name", "Direct · Bo"},
                          {"description", "Private Brelt contact channel"},
                          {"ownerName", "Ana"},
                          {"ownerEmail", ana},
                          {"memberEmail", bo}}) &&
                    post(anaHeaders, "/api/team-members",
                         {{"workspaceId", id},
                          {"token", ownerToken},
                          {"name", "Ana"},
                          {"email", ana},
                          {"profile", profile}}) &&
                    post(boHeaders, "/api/team-members",
                         {{"workspaceId", id},
                          {"token", memberToken},
                          {"name", "Bo"},
                          {"email", bo},
                          {"profile", profile}});
        }
        // The two take turns, 25 messages each. Headers, token, name and e-mail all switch on i %
        // 2, so that a message never mixes one person's token with the other's identity.
        for (int i = 0; ready && i < 50; ++i) {
            ready = post(i % 2 ? boHeaders : anaHeaders, "/api/team-messages",
                         {{"workspaceId", "contact-read"},
                          {"token", i % 2 ? memberToken : ownerToken},
                          {"authorName", i % 2 ? "Bo" : "Ana"},
                          {"authorEmail", i % 2 ? bo : ana},
                          {"body", "Message " + std::to_string(i) + " about the site visit"}});
        }
        // The same id is used for the share, for the job inside it and as its sharedId. Each job
        // holds 2,400 characters of description and document text.
        for (int i = 0; ready && i < 20; ++i) {
            const std::string id = "shared-job-" + std::to_string(i);
            ready = post(anaHeaders, "/api/shared-jobs",
                         {{"id", id},
                          {"senderEmail", ana},
                          {"recipientEmail", bo},
                          {"senderToken", anaToken},
                          {"job",
                           {{"id", id},
                            {"title", "Inspection " + std::to_string(i)},
                            {"description", std::string(400, 'd')},
                            {"status", "ready"},
                            {"origin", "sent"},
                            {"counterpartyName", "Bo"},
                            {"counterpartyEmail", bo},
                            {"sharedId", id},
                            {"syncToken", anaToken},
                            {"offerStatus", "pending"},
                            {"documentBody", std::string(2000, 'b')},
                            {"createdByName", "Ana"},
                            {"createdByEmail", ana},
                            {"createdAt", "2026-01-05T09:00:00.000"},
                            {"updatedAt", "2026-01-05T09:00:00.000"}}}});
        }
        // The contact requests below name Bo by this code. It must be derived from the same name
        // and e-mail as his profile, which is registered here before any request refers to it.
        const std::string boCode = identity_kdf::derivedPersonalCode("Bo", bo);
        ready = ready && post(boHeaders, "/api/network-profile",
                              {{"code", boCode}, {"token", boToken}, {"name", "Bo"}, {"email", bo}});
        if (!ready) {
            state.SkipWithError("The load contacts could not be set up.");
            return false;
        }

        // KindCount is not a request but the number of them, and keeps the mix's size in step with
        // the list. With 32 connections the first two kinds get seven each and the other three
        // six.
        enum Kind { Me, ReadMessages, PostMessage, ReadSharedJobs, PostRequest, KindCount };
        // In the order of the enum above, without an entry for KindCount. The array serves both as
        // counter names and as the start of the failure messages.
        const char* const names[] = {"me", "contact_messages_get", "contact_messages_post", "shared_jobs_get",
                                     "network_requests_post"};
        const std::string readPair = "?workspaceId=contact-read&token=" + ownerToken;
        const std::string sharedQuery = "/api/shared-jobs?email=" + ana + "&token=" + anaToken + "&box=all";
        // This body and the next are serialised once before the load starts, so making JSON takes
        // no part in the measured times.
        const std::string message =
            boost::json::serialize(boost::json::object{{"workspaceId", "contact-write"},
                                                       {"token", ownerToken},
                                                       {"authorName", "Ana"},
                                                       {"authorEmail", ana},
                                                       {"body", "On my way to the site."}});
        const std::string request =
            boost::json::serialize(boost::json::object{{"kind", "contact"},
                                                       {"targetCode", boCode},
                                                       {"senderName", "Ana"},
                                                       {"senderEmail", ana},
                                                       {"senderToken", std::string(48, 'e')},
                                                       {"message", "Let's connect."}});

        const httplib::Headers bearer{{"Authorization", "Bearer " + session}};
        const RequestMix mix{
            KindCount,
            [&](httplib::Client& client, int kind, int, long) {
                return kind == Me             ? client.Get("/api/auth/me", bearer)
                       : kind == ReadMessages ? client.Get("/api/team-messages" + readPair, anaHeaders)
                       : kind == PostMessage
                           ? client.Post("/api/team-messages", anaHeaders, message, "application/json")
                       : kind == ReadSharedJobs
                           ? client.Get(sharedQuery, anaHeaders)
                           : client.Post("/api/network-requests", anaHeaders, request, "application/json");
            },
            [&](int kind) { return std::string(names[kind]) + " failed"; }};
        LoadRun run = bench.run(mix, 32);

        const std::vector<double> p99 =
            countKinds(state, {std::begin(names), std::end(names)}, run, bench.seconds);
        // With no successful /me the p99 is 0, and the ratios are left out instead of dividing by
        // it.
        if (p99[Me] > 0) {
            state.counters["contact_messages_post_p99_ratio"] = p99[PostMessage] / p99[Me];
            state.counters["network_requests_post_p99_ratio"] = p99[PostRequest] / p99[Me];
        }
        return true;
    });
}

BENCHMARK(ContactLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A loopback source address of its own for each number.
std::string sourceAddress(int block, int n) {
    // The last part runs from 1 to 250, so it is never 0 or 255: n = 0 gives 127.block.0.1, 249
    // gives 127.block.0.250 and 250 gives 127.block.1.1. n must stay below 64,000 for the third
    // part to fit.
    return "127." + std::to_string(block) + "." + std::to_string(n / 250) + "." + std::to_string(1 + n % 250);
}

// Opens a blocking connection to the loopback port from the given source address. The caller owns
// the descriptor and must close it; on failure it is already closed and -1 comes back.
int connectFrom(int port, const std::string& source) {
    // Close-on-exec keeps these sockets out of a `brelt-service` process started from here. A copy
    // left open there would keep a connection alive after this side had closed it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding before connecting is what sets the source address. The source port is left at 0, so
    // the system picks a free one.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // Without this, small writes may be held back until earlier data is acknowledged, and that
    // waiting would show up as latency.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// send() may take only part of the data, so it is repeated from where it stopped. MSG_NOSIGNAL
// turns a write to a closed connection into an error result; otherwise SIGPIPE would end the
// program. It blocks while the other side is not reading.
bool sendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void drainUntilClose(int fd, int timeoutMs) {
    char buffer[65536];
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        // Waits in steps of at most 100 ms, so the deadline is looked at again even when nothing
        // arrives. What is read is thrown away; a close or an error ends the wait early.
        pollfd waiter{fd, POLLIN, 0};
        if (::poll(&waiter, 1, 100) <= 0) continue;
        if (::recv(fd, buffer, sizeof buffer, 0) <= 0) return;
    }
}

// Sends the head, then `piece` until the service stops taking it or `total` bytes are sent.
void sendUntilRefused(int port, const std::string& head, const std::string& piece, std::size_t total) {
    // `total` counts the pieces only, not the head, and is checked before each piece, so the last
    // one may go past it. An empty piece means the head is the whole request; the loop needs that
    // test, as adding nothing would never reach the total.
    const int fd = connectFrom(port, "127.0.0.1");
    if (fd < 0) return;
    sendAll(fd, head);
    for (std::size_t sent = 0; sent < total && !piece.empty(); sent += piece.size()) {
        if (!sendAll(fd, piece)) break;
    }
    // Gives the service up to two seconds to answer or close before this side closes.
    drainUntilClose(fd, 2000);
    ::close(fd);
}

// The `brelt-service` program beside this benchmark, on a free port with a data folder of its own.
class ServiceProgram {
public:
    explicit ServiceProgram(const std::filesystem::path& dataDir) {
        // The link leads to the running benchmark's own file, so the service program is found
        // beside it whatever the current folder is. This exists on Linux only.
        const auto self = std::filesystem::read_symlink("/proc/self/exe");
        const std::string program = (self.parent_path() / "brelt-service").string();
        int out[2];
        // The child's standard output goes into this pipe. It is how the parent learns which port
        // the system gave the service.
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        // The child sends its output to the pipe and becomes the service. If the program can't be
        // run it ends through _exit, which skips the exit handlers copied from the parent. The
        // parent then reads the end of the pipe and leaves the port at 0.
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            const std::string data = dataDir.string();
            ::execl(program.c_str(), program.c_str(), "--listen", "127.0.0.1:0", "--data", data.c_str(),
                    nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent has just closed its own writing end. Had it kept that open, the read below
        // would wait for ever when the child ends without announcing a port.
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            const auto colon = line.rfind(':');
            if (line.find("listening on") != std::string::npos && colon != std::string::npos) {
                port_ = std::atoi(line.c_str() + colon + 1);
                break;
            }
            line.clear();
        }
        ::close(out[0]);
    }
    // Asks the service to end and waits until it has. The callers remove the data folder after
    // this object is gone, so by then the process no longer writes there. The wait also clears the
    // ended child from the process table.
    ~ServiceProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    // 0 means the service did not start or did not announce a port. Callers check this before
    // anything else.
    int port() const { return port_; }

    // A line of /proc/PID/status in megabytes ("VmRSS", "VmHWM").
    double memoryMb(const std::string& field) const {
        // The file gives kilobytes, hence the division by 1024. VmRSS is the memory resident now,
        // VmHWM its highest value since the process began. A missing field or an ended process
        // gives -1.
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
        }
        return -1;
    }

private:
    // Stays -1 when no child was started, and the destructor then has nothing to end.
    pid_t pid_ = -1;
    int port_ = 0;
};

// Compresses one block of 1 MiB again and again, so the full size is never held in memory. The
// size is rounded up to whole blocks. Zeros shrink about a thousandfold, so a gigabyte becomes
// roughly a megabyte.
std::string gzipOfZeros(std::size_t size) {
    httplib::detail::gzip_compressor compressor;
    std::string out;
    const std::string block(1024 * 1024, '\0');
    for (std::size_t done = 0; done < size; done += block.size()) {
        // The third argument marks the last block, which makes the compressor write the end of the
        // gzip stream.
        compressor.compress(block.data(), block.size(), done + block.size() >= size,
                            [&](const char* data, std::size_t length) {
                                out.append(data, length);
                                return true;
                            });
    }
    return out;
}

void HostileLoad(benchmark::State& state) {
    const int seconds = envNumber("BRELT_HOSTILE_SECONDS", 10);
    const auto dataDir =
        std::filesystem::temp_directory_path() / ("brelt-service-hostile-" + std::to_string(::getpid()));
    // Raises the limit of open files as far as the system allows, for the hundreds of sockets used
    // below. It is done before the service starts because a child inherits the limit, and the
    // service needs a descriptor for each of these connections too.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);

    for (auto _ : state) {
        // Made inside the loop, so the service has ended by the time the data folder is removed
        // after it.
        ServiceProgram service(dataDir);
        const int port = service.port();
        if (port == 0) {
            state.SkipWithError("brelt-service did not start.");
            break;
        }
        const std::string email = "load@example.com";
        httplib::Client setup("127.0.0.1", port);
        const LoadAccount account = loadAccount(setup, dataDir, email);
        if (!loggedIn(state, account)) break;
        const std::string profile = loadProfile(email, account.token);
        const httplib::Headers bearer{{"Authorization", "Bearer " + account.session}};
        const httplib::Headers collaboration{{"X-Brelt-Email", email}, {"X-Brelt-Token", account.token}};

        // Normal clients: /me and the network profile on keep-alive connections until `end`.
        std::mutex merge;
        std::atomic<long> failures{0};
        const auto normalLoad = [&](Clock::time_point end, int connections, std::vector<double>& meOut,
                                    std::vector<double>* profileOut) {
            // Without a list for the profile the mix has one kind and all connections ask /me.
            // With one, they alternate, so eight connections make four of each.
            const RequestMix mix{profileOut ? 2 : 1,
                                 [&](httplib::Client& client, int kind, int, long) {
                                     return kind == 0 ? client.Get("/api/auth/me", bearer)
                                                      : client.Post("/api/network-profile", collaboration,
                                                                    profile, "application/json");
                                 },
                                 nullptr};
            LoadRun run = runLoad(port, connections, end, mix);
            // Added up over the phases, so the "failures" counter covers the normal requests of
            // both the first and the second.
            failures += run.failures;
            meOut = std::move(run.latencies[0]);
            if (profileOut) *profileOut = std::move(run.latencies[1]);
        };

        // 1. 300 slow clients: 200 trickling headers, 100 trickling bodies, one byte each per 100 ms.
        std::vector<double> slowMe;
        std::vector<double> slowProfile;
        {
            std::vector<int> slow;
            for (int i = 0; i < 300; ++i) {
                const int fd = connectFrom(port, sourceAddress(11, i / 20));
                if (fd < 0) continue;
                // The first 200 send nothing yet: the bytes trickled later are their request line,
                // which never ends. The other 100 promise a body of 100,000 bytes and begin it. At
                // about ten bytes a second it would take close to three hours, far beyond the
                // default phase.
                if (i >= 200)
                    sendAll(fd,
                            "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n{");
                slow.push_back(fd);
            }
            std::atomic<bool> done{false};
            std::thread trickler([&] {
                while (!done) {
                    // One thread serves all the slow clients. The result is ignored, so a
                    // connection the service has closed is simply tried again in the next round.
                    for (int fd : slow) sendAll(fd, "a");
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
            normalLoad(Clock::now() + std::chrono::seconds(seconds), 8, slowMe, &slowProfile);
            done = true;
            // The trickler must have ended before the descriptors are closed below. Otherwise it
            // could write to a number the system had already given to another connection.
            trickler.join();
            // Counts the clients that got a connection at the start, whether or not the service
            // kept them to the end.
            state.counters["slow_clients"] = static_cast<double>(slow.size());
            for (int fd : slow) ::close(fd);
        }
        // Both kinds of normal request are put together, so the rate and the p99 describe what an
        // ordinary client sees in this phase.
        std::vector<double> slowAll = slowMe;
        slowAll.insert(slowAll.end(), slowProfile.begin(), slowProfile.end());
        state.counters["slow_normal_rps"] = static_cast<double>(slowAll.size()) / seconds;
        state.counters["slow_normal_p99_ms"] = percentile(slowAll, 0.99);

        // 2. A log-in flood on 256 connections (fresh addresses now and then) beside /me.
        std::vector<double> floodMe;
        // Replies of any status are counted here, and those with 429 again in floodBusy. A request
        // that got no reply goes to floodUnanswered instead.
        std::atomic<long> floodReplies{0};
        std::atomic<long> floodBusy{0};
        std::atomic<long> floodUnanswered{0};
        std::vector<double> floodLatencies;
        {
            const auto end = Clock::now() + std::chrono::seconds(seconds);
            std::vector<std::thread> flood;
            for (int t = 0; t < 256; ++t) {
                flood.emplace_back([&, t] {
                    std::vector<double> local;
                    for (int batch = 0; Clock::now() < end; ++batch) {
                        httplib::Client client("127.0.0.1", port);
                        // Each thread has 200 addresses of its own. t % 4 picks the block and t /
                        // 4 the range within it: thread 5 in its batch 3 gets block 21 and number
                        // 203, which is 127.21.0.204.
                        client.set_interface(sourceAddress(20 + t % 4, (t / 4) * 200 + batch % 200));
                        client.set_keep_alive(true);
                        client.set_read_timeout(60, 0);
                        // Ten requests share a connection, then the next batch opens a new one
                        // from the next address. batch * 10 + n keeps the e-mails of a thread
                        // apart: batch 2, request 7 gives 27.
                        for (int n = 0; n < 10 && Clock::now() < end; ++n) {
                            const auto started = Clock::now();
                            auto result = client.Post("/api/auth/login",
                                                      "{\"email\":\"flood" + std::to_string(t) + "-" +
                                                          std::to_string(batch * 10 + n) +
                                                          "@example.com\",\"password\":\"wrong password\"}",
                                                      "application/json");
                            // Taken before the result is looked at. Unlike in runLoad, the time of
                            // a request that got no reply therefore counts too, and can be the one
                            // reported as flood_max_ms.
                            local.push_back(msSince(started));
                            if (!result) {
                                ++floodUnanswered;
                                continue;
                            }
                            ++floodReplies;
                            if (result->status == 429) ++floodBusy;
                        }
                    }
                    std::lock_guard lock(merge);
                    floodLatencies.insert(floodLatencies.end(), local.begin(), local.end());
                });
            }
            // Runs on this thread while the flood goes on, until the same end. The flood's threads
            // are joined afterwards, as some may still be waiting for a reply.
            normalLoad(end, 4, floodMe, nullptr);
            for (auto& thread : flood) thread.join();
        }
        state.counters["flood_me_rps"] = static_cast<double>(floodMe.size()) / seconds;
        state.counters["flood_me_p99_ms"] = percentile(floodMe, 0.99);
        state.counters["flood_replies"] = static_cast<double>(floodReplies.load());
        state.counters["flood_429"] = static_cast<double>(floodBusy.load());
        state.counters["flood_unanswered"] = static_cast<double>(floodUnanswered.load());
        // A percentile of 1.0 is the last value after sorting, that is, the longest wait.
        state.counters["flood_max_ms"] = percentile(floodLatencies, 1.0);

        // 3. Requests meant to exhaust memory.
        sendUntilRefused(port,
                         "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
                         "100000\r\n" + std::string(1024 * 1024, 'a') + "\r\n", 1024ull * 1024 * 1024);
        const std::string bomb = gzipOfZeros(1024ull * 1024 * 1024);
        // The compressed body is part of the head here, and the empty piece means nothing follows.
        // Content-Length states the compressed size, as HTTP requires for an encoded body.
        sendUntilRefused(
            port,
            "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Encoding: gzip\r\nContent-Length: " +
                std::to_string(bomb.size()) + "\r\n\r\n" + bomb,
            "", 0);
        // The head names neither a length nor chunked encoding, and 100 pieces of 1 MiB follow it.
        sendUntilRefused(port, "POST /api/auth/login HTTP/1.1\r\nHost: x\r\n\r\n",
                         std::string(1024 * 1024, 'x'), 100ull * 1024 * 1024);
        std::string lines;
        // One piece is 20,000 lines of eleven bytes, so 220,000 bytes. The total of 22,000,000
        // bytes takes 100 pieces, which makes two million lines. The empty line that would end the
        // headers is never sent.
        for (int i = 0; i < 20000; ++i) lines += "X-Line: a\r\n";
        sendUntilRefused(port, "GET /api/auth/me HTTP/1.1\r\nHost: x\r\n", lines, 2000000ull * 11);
        {
            std::vector<std::thread> senders;
            // Six threads with 100 requests each make the 600, so up to six of these bodies are
            // under way at a time.
            for (int t = 0; t < 6; ++t) {
                senders.emplace_back([&] {
                    httplib::Client client("127.0.0.1", port);
                    client.set_keep_alive(true);
                    const std::string body =
                        "{\"email\":\"" + std::string(1024 * 1024, 'e') + "@example.com\"}";
                    for (int i = 0; i < 100; ++i)
                        client.Post("/api/auth/resend-code", body, "application/json");
                });
            }
            for (auto& thread : senders) thread.join();
        }
        {
            std::vector<int> hanging;
            for (int i = 0; i < 40; ++i) {
                const int fd = connectFrom(port, "127.0.3." + std::to_string(1 + i));
                if (fd < 0) continue;
                sendAll(fd, "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 8388608\r\n\r\n");
                hanging.push_back(fd);
            }
            // Sends half of the 8 MiB each head announced, and only after all the connections are
            // open. The bodies stay unfinished until the connections are closed.
            for (int fd : hanging) sendAll(fd, std::string(4 * 1024 * 1024, 'h'));
            for (int fd : hanging) ::close(fd);
        }
        // Gives the service half a second to let go of the closed connections before its current
        // memory is read. The peak would not change by waiting, but rss_after_mb would.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        state.counters["peak_rss_mb"] = service.memoryMb("VmHWM");
        state.counters["rss_after_mb"] = service.memoryMb("VmRSS");
        state.counters["failures"] = static_cast<double>(failures.load());
    }
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}

BENCHMARK(HostileLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// An HTTP reply read from `fd`: its status and the number of body bytes (kept when small).
struct RawReply {
    // Stays 0 when the connection ended before a complete head arrived, which callers treat as no
    // reply.
    int status = 0;
    std::size_t bodyBytes = 0;
    // The beginning of the body, kept for replies that are parsed as JSON. Appending stops once it
    // holds 64 KiB, so a large download is counted without being stored.
    std::string smallBody;
};

RawReply readReply(int fd) {
    RawReply reply;
    std::string head;
    char buffer[1 << 16];
    std::size_t headEnd = std::string::npos;
    while (headEnd == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return reply;
        head.append(buffer, static_cast<std::size_t>(n));
        headEnd = head.find("\r\n\r\n");
    }
    // The status starts at the tenth character, after "HTTP/1.1 ": from "HTTP/1.1 200 OK" atoi
    // reads 200 and stops at the space.
    if (head.size() > 12) reply.status = std::atoi(head.c_str() + 9);
    std::size_t length = 0;
    // The header is looked for in two spellings, and only before the end of the head, so the same
    // words in a body don't count. Without it the length is 0 and nothing is read beyond what came
    // with the head.
    for (const char* key : {"Content-Length: ", "content-length: "}) {
        if (const auto at = head.find(key); at != std::string::npos && at < headEnd)
            length = static_cast<std::size_t>(std::atoll(head.c_str() + at + std::strlen(key)));
    }
    // The last read of the head may already have brought part of the body. Those bytes have to be
    // counted, or the loop below would wait for more than the service sends.
    std::string rest = head.substr(headEnd + 4);
    reply.bodyBytes = rest.size();
    if (rest.size() < 65536) reply.smallBody = rest;
    while (reply.bodyBytes < length) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // A connection that ends early leaves bodyBytes below the announced length. The caller can
        // tell by comparing it with the size it expects.
        if (n <= 0) break;
        reply.bodyBytes += static_cast<std::size_t>(n);
        if (reply.smallBody.size() < 65536) reply.smallBody.append(buffer, static_cast<std::size_t>(n));
    }
    return reply;
}

// Sends `total` bytes of `block` repeated.
bool sendRepeated(int fd, const std::string& block, std::size_t total) {
    // The last block is cut to what is left, so exactly `total` bytes go out and match the
    // announced length. The service's upload and the plain floor both use this function and so
    // bear the same cost on the sending side.
    for (std::size_t sent = 0; sent < total; sent += block.size()) {
        if (!sendAll(fd, block.substr(0, std::min(block.size(), total - sent)))) return false;
    }
    return true;
}

// One plain loopback HTTP exchange that carries `total` bytes up (upload) or down: the floor.
double plainTransferSeconds(std::size_t total, bool upload) {
    // The address leaves the port at 0, so the system picks one and getsockname reports it. The
    // socket is listening before the server thread starts, so the client can connect even if
    // accept() has not been reached yet.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    const int port = ntohs(address.sin_port);
    const std::string block(1 << 20, 'q');
    std::thread server([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        char buffer[1 << 16];
        std::string head;
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        if (upload) {
            // Part of the body may have come with the head: of 1,000 bytes received with the empty
            // line at 100, 896 are already body. Leaving them out would make the server wait for
            // bytes that never come.
            std::size_t got = head.size() - head.find("\r\n\r\n") - 4;
            while (got < total) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            // Sent only once the whole body has been read, so the client's time covers the full
            // transfer and not just handing the data to the system.
            sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
        } else {
            sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(total) + "\r\n\r\n");
            sendRepeated(fd, block, total);
        }
        ::close(fd);
    });
    // The clock starts before the connection is made, as it does for the service's transfers, so
    // that both sides of the ratio include connecting.
    const auto started = Clock::now();
    const int fd = connectFrom(port, "127.0.0.1");
    if (upload) {
        sendAll(fd,
                "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(total) + "\r\n\r\n");
        sendRepeated(fd, block, total);
    } else {
        sendAll(fd, "GET /download HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    // Ends the exchange in both directions: for an upload it waits for the short answer, for a
    // download it reads all the bytes.
    readReply(fd);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    ::close(fd);
    server.join();
    ::close(listener);
    return seconds;
}

void TeamFileTransfer(benchmark::State& state) {
    // 50 * 1024 * 1024, so sendRepeated sends exactly fifty blocks of 1 MiB.
    constexpr std::size_t kFileBytes = 52428800;
    const auto dataDir =
        std::filesystem::temp_directory_path() / ("brelt-service-files-" + std::to_string(::getpid()));
    for (auto _ : state) {
        ServiceProgram service(dataDir);
        const int port = service.port();
        if (port == 0) {
            state.SkipWithError("brelt-service did not start.");
            break;
        }
        httplib::Client setup("127.0.0.1", port);
        const std::string email = "owner@example.com";
        const std::string token = loadAccount(setup, dataDir, email).token;
        const std::string teamId = "team-1700000000000000";
        const std::string teamToken(48, 'a');
        const httplib::Headers headers{{"X-Brelt-Email", email}, {"X-Brelt-Token", token}};
        auto registered =
            setup.Post("/api/team-workspaces", headers,
                       boost::json::serialize(boost::json::object{{"id", teamId},
                                                                  {"ownerToken", teamToken},
                                                                  {"memberToken", std::string(48, 'b')},
                                                                  {"name", "Site safety"},
                                                                  {"description", ""},
                                                                  {"ownerName", "Load Test"},
                                                                  {"ownerEmail", email}}),
                       "application/json");
        // An account that could not log in has an empty token. That case is caught here together
        // with a refused team.
        if (token.empty() || !registered || registered->status != 200) {
            state.SkipWithError("The load team could not be set up.");
            break;
        }
        // Resident memory sampled while the file goes up and comes back.
        const double rssBefore = service.memoryMb("VmRSS");
        // The sampler runs until this is cleared. Each way out of the iteration from here on has
        // to clear it and join the thread, because destroying a thread that is still running ends
        // the program.
        std::atomic<bool> sampling{true};
        std::atomic<double> rssPeak{rssBefore};
        std::thread sampler([&] {
            while (sampling) {
                // Only the sampler writes this value, so reading it and storing it in two steps
                // loses nothing. The system's own peak is not used, as it would also include the
                // memory of signing up and logging in.
                rssPeak = std::max(rssPeak.load(), service.memoryMb("VmRSS"));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });

        // A boundary must not occur in the data it separates. The file consists only of the letter
        // q, so it can't.
        const std::string boundary = "pellivane-" + std::string(48, '5');
        std::string fields;
        for (const auto& [key, value] :
             std::vector<std::pair<std::string, std::string>>{{"workspaceId", teamId},
                                                              {"token", teamToken},
                                                              {"uploadedByName", "Load Test"},
                                                              {"uploadedByEmail", email},
                                                              {"actorEmail", email},
                                                              {"actorToken", token}}) {
            fields += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + key + "\"\r\n\r\n" +
                      value + "\r\n";
        }
        // Opens the file's part and stops after its empty line. The file's bytes follow directly
        // on the connection without ever being held as one string.
        fields += "--" + boundary +
                  "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"big.bin\"\r\n"
                  "Content-Type: application/octet-stream\r\n\r\n";
        const std::string closing = "\r\n--" + boundary + "--\r\n";
        const std::string block(1 << 20, 'q');

        auto started = Clock::now();
        int fd = connectFrom(port, "127.0.0.1");
        // The announced length is the sum of the three things sent next: the fields, the file and
        // the closing boundary. Changing one of them without the sum would leave the service
        // waiting or cut the form short.
        sendAll(fd, "POST /api/team-files HTTP/1.1\r\nHost: x\r\nX-Brelt-Email: " + email +
                        "\r\nX-Brelt-Token: " + token +
                        "\r\nContent-Type: multipart/form-data; boundary=" + boundary +
                        "\r\nContent-Length: " + std::to_string(fields.size() + kFileBytes + closing.size()) +
                        "\r\n\r\n" + fields);
        sendRepeated(fd, block, kFileBytes);
        sendAll(fd, closing);
        // The upload's time ends with the reply, so it includes whatever the service does with the
        // file before answering.
        const RawReply uploaded = readReply(fd);
        const double uploadSeconds = std::chrono::duration<double>(Clock::now() - started).count();
        ::close(fd);
        if (uploaded.status != 200) {
            sampling = false;
            sampler.join();
            state.SkipWithError("The upload was refused.");
            break;
        }
        // The download needs the id the service gave the file. The reply is small, so smallBody
        // holds all of it.
        const std::string fileId =
            std::string(boost::json::parse(uploaded.smallBody).at("file").at("id").as_string());

        started = Clock::now();
        fd = connectFrom(port, "127.0.0.1");
        sendAll(fd, "GET /api/team-files/" + fileId + "/content?workspaceId=" + teamId +
                        "&token=" + teamToken + " HTTP/1.1\r\nHost: x\r\nX-Brelt-Email: " + email +
                        "\r\nX-Brelt-Token: " + token + "\r\n\r\n");
        const RawReply downloaded = readReply(fd);
        const double downloadSeconds = std::chrono::duration<double>(Clock::now() - started).count();
        ::close(fd);
        sampling = false;
        sampler.join();
        // Checks that all the bytes came back by number; their values are not compared.
        if (downloaded.status != 200 || downloaded.bodyBytes != kFileBytes) {
            state.SkipWithError("The download did not give the file back.");
            break;
        }

        // Measured after the service's own transfers and in the same run, so both meet the same
        // machine. The sampler has ended by then and takes no part.
        const double uploadFloor = plainTransferSeconds(kFileBytes, true);
        const double downloadFloor = plainTransferSeconds(kFileBytes, false);
        state.counters["upload_s"] = uploadSeconds;
        state.counters["upload_floor_s"] = uploadFloor;
        state.counters["upload_ratio"] = uploadSeconds / uploadFloor;
        state.counters["download_s"] = downloadSeconds;
        state.counters["download_floor_s"] = downloadFloor;
        state.counters["download_ratio"] = downloadSeconds / downloadFloor;
        state.counters["service_rss_growth_mb"] = rssPeak - rssBefore;
    }
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}

BENCHMARK(TeamFileTransfer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The connections of runLoad driven from `threads` threads that wait on all their connections at
// once, instead of a blocking thread for each: the load then costs the processors little beyond
// what the service itself spends, so what a run measures is the service, not 32 runnable client
// threads beside it. Connection i sends request(i, n) as its n-th request the moment its previous
// reply has arrived whole, as runLoad's connections do; a reply counts when its status is 200.
LoadRun runPolledLoad(int port, int connections, Clock::time_point end,
                      const std::function<std::string(int i, long n)>& request, int subnet, int threads) {
    // One connection and its request under way. While `out` holds a request a reply is still owed;
    // `written` tells how much of it has gone, and `in` gathers the reply. An empty `out` means
    // the connection is finished.
    struct Connection {
        int fd = -1;
        int index = 0;
        long sent = 0;
        std::string out;
        std::size_t written = 0;
        std::string in;
        Clock::time_point started;
    };
    std::mutex merge;
    LoadRun run;
    run.latencies.resize(1);
    std::atomic<long> failures{0};
    // Each thread takes every step-th connection: with two threads, one has 0, 2, 4 and the other
    // 1, 3, 5. A connection belongs to one thread for the whole run, so nothing needs a lock until
    // the results are merged.
    const auto drive = [&](int first, int step) {
        std::vector<Connection> mine;
        for (int i = first; i < connections; i += step) {
            Connection c;
            c.index = i;
            c.fd = connectFrom(port, "127.0." + std::to_string(subnet) + "." + std::to_string(1 + i / 16));
            if (c.fd < 0) {
                ++failures;
                continue;
            }
            mine.push_back(std::move(c));
        }
        // Puts the next request in place and starts its clock, before the first byte is sent. The
        // number n rises by one each time, so a connection moves through its requests in order.
        const auto next = [&](Connection& c) {
            c.out = request(c.index, c.sent++);
            c.written = 0;
            c.started = Clock::now();
        };
        for (auto& c : mine) next(c);
        std::vector<double> local;
        // Entry k always belongs to connection k of `mine`. The two lists have to keep the same
        // length and order, which is why this one is resized whenever connections are removed.
        std::vector<pollfd> polls(mine.size());
        char buffer[1 << 16];
        // At the end no new request goes out, and the replies still owed are read, so nothing
        // sent during the run is still being handled after it.
        const auto drained = end + std::chrono::seconds(30);
        const auto owing = [](const Connection& c) { return !c.out.empty(); };
        // Goes on until the end, then only while a reply is still owed, and for 30 seconds more at
        // the most. It also stops early if the last connection is gone.
        while (!mine.empty() && Clock::now() < drained &&
               (Clock::now() < end || std::any_of(mine.begin(), mine.end(), owing))) {
            // poll() skips an entry with a negative descriptor, which is how finished connections
            // sit out. The others wait for room to send until their request has gone whole, then
            // for data to read.
            for (std::size_t k = 0; k < mine.size(); ++k)
                polls[k] = {owing(mine[k]) ? mine[k].fd : -1,
                            static_cast<short>(mine[k].written < mine[k].out.size() ? POLLOUT : POLLIN), 0};
            // Waits at most 100 ms, so the loop's conditions are checked regularly, and at least 1
            // ms, so that it doesn't spin as the limit comes near.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(drained - Clock::now()).count();
            if (::poll(polls.data(), polls.size(), static_cast<int>(std::clamp<long long>(left, 1, 100))) < 0)
                break;
            for (std::size_t k = 0; k < mine.size(); ++k) {
                auto& c = mine[k];
                if (polls[k].revents == 0) continue;
                if (c.written < c.out.size()) {
                    // The socket itself is blocking, so the flag is needed to keep one full
                    // connection from holding up the others of this thread. What did not fit stays
                    // counted in `written` and goes out at the next chance.
                    const auto n = ::send(c.fd, c.out.data() + c.written, c.out.size() - c.written,
                                          MSG_NOSIGNAL | MSG_DONTWAIT);
                    if (n > 0) c.written += static_cast<std::size_t>(n);
                    continue;
                }
                const auto got = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got <= 0) {
                    // The service closed the connection: it counts as a failure and is not reopened.
                    ++failures;
                    ::close(c.fd);
                    c.fd = -1;
                    continue;
                }
                // A reply can arrive in several parts. They are collected until the head and then
                // the body are complete, and the loop turns to the other connections in between.
                c.in.append(buffer, static_cast<std::size_t>(got));
                const auto headEnd = c.in.find("\r\n\r\n");
                if (headEnd == std::string::npos) continue;
                // Every reply of these reads carries its length.
                std::string head = c.in.substr(0, headEnd);
                // Header names may be written in any case, so the head is compared in lower case.
                // That changes the status line too, which is why it is matched as "http/1.1 200"
                // further down.
                std::transform(head.begin(), head.end(), head.begin(),
                               [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
                const auto at = head.find("\r\ncontent-length:");
                // 17 is the length of the text searched for, including its line break, so the
                // number is read from right after the colon. strtoull skips the space before it.
                const std::size_t length =
                    at == std::string::npos ? 0 : std::strtoull(head.c_str() + at + 17, nullptr, 10);
                if (c.in.size() < headEnd + 4 + length) continue;
                // Taken once the last byte of the body is here, so the latency covers the whole
                // reply and not only its beginning.
                const double ms = msSince(c.started);
                if (head.rfind("http/1.1 200", 0) == 0) {
                    local.push_back(ms);
                } else {
                    ++failures;
                }
                // Removes exactly this reply, so the next one starts at the front of the buffer.
                c.in.erase(0, headEnd + 4 + length);
                // After the end the connection gets no new request. Emptying `out` marks it as
                // finished, and the outer loop ends once all are.
                if (Clock::now() < end) {
                    next(c);
                } else {
                    c.out.clear();
                }
            }
            // Closed connections are removed only after the pass over all of them. Doing it inside
            // would shift the positions and pair the rest with the wrong poll entries.
            std::erase_if(mine, [](const Connection& c) { return c.fd < 0; });
            polls.resize(mine.size());
        }
        for (auto& c : mine) ::close(c.fd);
        std::lock_guard lock(merge);
        run.latencies[0].insert(run.latencies[0].end(), local.begin(), local.end());
    };
    std::vector<std::thread> drivers;
    // Thread t starts at connection t and steps by the number of threads, so the connections are
    // shared out completely and without overlap.
    for (int t = 0; t < threads; ++t) drivers.emplace_back(drive, t, threads);
    for (auto& driver : drivers) driver.join();
    run.failures = failures.load();
    return run;
}

}  // namespace

// TeamScaleLoad: teams of 5,000 and 50,000 messages with 20 jobs each. GET /api/auth/me on one
// connection, alone and beside 32 connections cycling through a member refresh's reads of both
// teams (workspace, members, messages, jobs, files, schedule, conversations, each as an older
// client asks it: no paging parameters), in turns of two seconds each for BRELT_LOAD_SECONDS
// apiece; reports both p99s and their ratio (goal: at most 2). The 32 connections are driven
// from BRELT_LOAD_CLIENT_THREADS (2) threads, so the load generator does not itself crowd the
// processors /me needs. Then a 50 MB team file upload sent at 350 KB/s (goal: it completes,
// however long it takes), and the peak resident memory of the whole run (goal: under 256 MB).
long ownPeakRssMb() {
    // Linux gives ru_maxrss in kilobytes. The service runs inside this process, so the peak covers
    // it together with the load's own connections and buffers.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Sends a multipart upload of `bytes` file bytes at `rate` bytes a second over one connection;
// gives the reply's status (0 when none came).
int pacedUpload(int port, const std::string& head, std::size_t bytes, const std::string& tail,
                std::size_t rate) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return 0;
    }
    const auto sendAll = [&](const char* data, std::size_t size) {
        while (size > 0) {
            const auto sent = ::send(fd, data, size, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data += sent;
            size -= static_cast<std::size_t>(sent);
        }
        return true;
    };
    bool ok = sendAll(head.data(), head.size());
    // One slice is a tenth of a second's bytes: 35,000 at 350 KB/s. The rate must be at least 10,
    // or the slice would be empty and the loop would divide by zero.
    const std::string slice(rate / 10, 'u');
    const auto start = Clock::now();
    std::size_t sent = 0;
    while (ok && sent < bytes) {
        // The last slice is cut to what is left, so that the body has exactly the length the head
        // announced.
        const std::size_t take = std::min(slice.size(), bytes - sent);
        ok = sendAll(slice.data(), take);
        // The sleep below is reckoned from the start and the bytes sent so far: after 70,000 bytes
        // at 35,000 a slice, it lasts until 200 ms. A slice that took long is therefore made up
        // for, and delays don't add up.
        sent += take;
        // The pace of a slow uplink: each tenth of a second carries a tenth of the rate.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * (sent / slice.size())));
    }
    ok = ok && sendAll(tail.data(), tail.size());
    std::string reply;
    char buffer[4096];
    // Only the head of the reply is awaited, since the status is all that is needed. A failure
    // while sending skips the reading and gives 0.
    while (ok) {
        const auto got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        reply.append(buffer, static_cast<std::size_t>(got));
        if (reply.find("\r\n\r\n") != std::string::npos) break;
    }
    ::close(fd);
    if (reply.rfind("HTTP/1.1 ", 0) != 0) return 0;
    return std::atoi(reply.c_str() + 9);
}

void TeamScaleLoad(benchmark::State& state) {
    LoadBench bench;
    bench.dataDir =
        std::filesystem::temp_directory_path() / ("brelt-service-scale-" + std::to_string(::getpid()));
    for (auto _ : state) {
        // Set up here instead of through inProcessLoad, because the messages are written straight
        // into the store of the running service.
        service::BreltService server(loopbackConfig(bench.dataDir));
        server.start();
        bench.port = server.port();
        httplib::Client setup("127.0.0.1", bench.port);
        const std::string email = "scale@example.com";
        const LoadAccount account = loadAccount(setup, bench.dataDir, email);
        if (!loggedIn(state, account)) break;
        const httplib::Headers headers{{"X-Brelt-Email", email}, {"X-Brelt-Token", account.token}};
        const std::string teamToken(48, 'a');
        const auto post = [&](const char* path, const boost::json::object& body) {
            auto result = setup.Post(path, headers, boost::json::serialize(body), "application/json");
            return result && result->status == 200;
        };
        const std::vector<std::pair<std::string, int>> teams{{"team-5000", 5000}, {"team-50000", 50000}};
        bool ready = true;
        for (const auto& [teamId, messages] : teams) {
            // The teams themselves are registered through the ordinary requests, so their members
            // and tokens are what the service makes of them. Only the messages and jobs are put in
            // directly.
            ready = ready && registerLoadTeam(post, email, teamId, teamToken, "At scale");
            // A long-lived team's history, stored as its posts would have stored it.
            server.context().store().write([&, &teamId = teamId,
                                            messages = messages](service::SqlConnection& db) {
                // The creation times rise by one for each message, so no two share a time and
                // their order is fixed. The ids contain the team's name, such as
                // "team-5000-message-0".
                for (int i = 0; i < messages; ++i)
                    db.exec(
                        "INSERT INTO team_messages(workspace_id, id, author_name, author_email, channel_id, "
                        "reply_to, body, created_at) VALUES(?, ?, 'Load Test', ?, 'general', '', ?, ?)",
                        {teamId, teamId + "-message-" + std::to_string(i), email,
                         "Message " + std::to_string(i) + " about the scaffold on the north side",
                         std::int64_t(1700000000000) + i});
                for (int i = 0; i < 20; ++i)
                    db.exec(
                        "INSERT INTO team_jobs(workspace_id, job_id, job_json, updated_at) VALUES(?, ?, ?, "
                        "?)",
                        {teamId, "job-" + std::to_string(i),
                         boost::json::serialize(
                             boost::json::object{{"id", "job-" + std::to_string(i)},
                                                 {"title", "Inspection"},
                                                 {"documentBody", std::string(2000, 'b')}}),
                         std::int64_t(i)});
            });
        }
        if (!ready) {
            state.SkipWithError("The load teams could not be set up.");
            break;
        }
        const httplib::Headers bearer{{"Authorization", "Bearer " + account.session}};
        const auto meAlone = [&](Clock::time_point end) {
            std::vector<double> latencies;
            httplib::Client client("127.0.0.1", bench.port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_interface("127.0.40.1");
            while (Clock::now() < end) {
                const auto started = Clock::now();
                const auto result = client.Get("/api/auth/me", bearer);
                if (result && result->status == 200) latencies.push_back(msSince(started));
            }
            return latencies;
        };
        // Fourteen paths, seven for the small team followed by seven for the large one.
        std::vector<std::string> reads;
        for (const auto& [teamId, messages] : teams) {
            const std::string pair = "?workspaceId=" + teamId + "&token=" + teamToken;
            for (const char* path :
                 {"/api/team-workspaces", "/api/team-members", "/api/team-messages", "/api/team-jobs",
                  "/api/team-files", "/api/team-schedule", "/api/team-channels"})
                reads.push_back(path + pair);
        }
        // The same reads a thread per connection would send, from two threads.
        const std::string identity = "X-Brelt-Email: " + email + "\r\nX-Brelt-Token: " + account.token;
        // Connection 10 starts at index 10, which is the large team's job list, and moves on one
        // path per request. The driving threads call this at the same time, so it only reads what
        // it captures.
        const auto mixRequest = [&](int i, long n) {
            const auto at = static_cast<std::size_t>(i) + static_cast<std::size_t>(n);
            return "GET " + reads[at % reads.size()] + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + identity +
                   "\r\n\r\n";
        };
        // Alone and beside the mix take turns in short rounds, so a change in what else the machine
        // runs (a virtual machine's neighbours, most of all) falls on both sides alike instead of on
        // whichever half of the run it happened in. Each round of the mix ends with every reply it is
        // owed, so none of its work runs on into the next round alone.
        const int rounds = std::max(1, bench.seconds / 2);
        const auto round = std::chrono::milliseconds(bench.seconds * 1000 / rounds);
        const int clientThreads = envNumber("BRELT_LOAD_CLIENT_THREADS", 2);
        std::vector<double> alone;
        std::vector<double> beside;
        LoadRun run;
        run.latencies.resize(1);
        for (int r = 0; r < rounds; ++r) {
            const auto quiet = meAlone(Clock::now() + round);
            alone.insert(alone.end(), quiet.begin(), quiet.end());
            const auto end = Clock::now() + round;
            std::vector<double> busy;
            // /me is measured on a thread of its own while this one drives the mix, both until the
            // same end. `busy` is read only after the join.
            std::thread reference([&] { busy = meAlone(end); });
            LoadRun part = runPolledLoad(bench.port, bench.connections, end, mixRequest, 41, clientThreads);
            reference.join();
            beside.insert(beside.end(), busy.begin(), busy.end());
            run.latencies[0].insert(run.latencies[0].end(), part.latencies[0].begin(),
                                    part.latencies[0].end());
            run.failures += part.failures;
        }

        // The p99 is taken over the samples of all rounds together, not as a mean of each round's
        // p99.
        const double aloneP99 = percentile(alone, 0.99);
        const double besideP99 = percentile(beside, 0.99);
        state.counters["me_alone_p99_ms"] = aloneP99;
        state.counters["me_beside_mix_p99_ms"] = besideP99;
        state.counters["me_p99_ratio"] = aloneP99 > 0 ? besideP99 / aloneP99 : 0;
        state.counters["team_read_rps"] = static_cast<double>(run.latencies[0].size()) / bench.seconds;
        state.counters["team_read_p99_ms"] = percentile(run.latencies[0], 0.99);
        state.counters["failures"] = static_cast<double>(run.failures);

        // 50 MB at 350 KB/s: about 150 seconds, past any total deadline an upload used to have.
        const std::size_t fileBytes =
            static_cast<std::size_t>(envNumber("BRELT_SCALE_UPLOAD_MB", 50)) * 1000 * 1000;
        const std::string boundary = "scale-boundary-7777";
        const auto field = [&](const std::string& name, const std::string& value) {
            return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                   value + "\r\n";
        };
        // Everything before the file's bytes, ending with the empty line of the file's part. It is
        // sent together with the head, at full speed; only the file is paced.
        const std::string form =
            field("workspaceId", "team-5000") + field("token", teamToken) + field("uploadedByEmail", email) +
            field("actorEmail", email) + field("actorToken", account.token) + "--" + boundary +
            "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"survey.bin\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n";
        const std::string tail = "\r\n--" + boundary + "--\r\n";
        const std::string head =
            "POST /api/team-files HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Brelt-Email: " + email +
            "\r\nX-Brelt-Token: " + account.token +
            "\r\nContent-Type: multipart/form-data; boundary=" + boundary +
            "\r\nContent-Length: " + std::to_string(form.size() + fileBytes + tail.size()) + "\r\n\r\n" +
            form;
        const auto uploadStart = Clock::now();
        // The mix has ended by now, so the upload has the service to itself. Its status is
        // reported as a counter instead of ending the run; 0 means no reply came.
        const int status =
            pacedUpload(bench.port, head, fileBytes, tail,
                        static_cast<std::size_t>(envNumber("BRELT_SCALE_UPLOAD_KBPS", 350)) * 1000);
        state.counters["upload_status"] = status;
        state.counters["upload_seconds"] = msSince(uploadStart) / 1000;
        // Read after the upload, so that the peak includes it along with the seeding and the mix.
        state.counters["peak_rss_mb"] = static_cast<double>(ownPeakRssMb());
        state.counters["connections"] = bench.connections;
        server.stop();
    }
    std::error_code ec;
    std::filesystem::remove_all(bench.dataDir, ec);
}

BENCHMARK(TeamScaleLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// FairShareLoad: GET /api/auth/me and a small write (the network profile) on a connection each,
// alone and beside two accounts' questions of 1.2 MB that the model answers only at the end of
// their turn and a crowd of 1.1 MB bodies from six addresses (two connections each, one sending
// questions that name no account, one collaboration saves without identity), in turns of two
// seconds each for BRELT_LOAD_SECONDS apiece. Reports each one's p99 alone and beside and their
// ratios (goal: at most 2), and how many crowd bodies were answered. Each crowd connection sends
// its next body once the last is answered, at most BRELT_FAIR_CROWD_RATE (10) a second: a crowd,
// not a flood of gigabytes a second through the loopback, which would measure this machine's
// copying rather than whom the service holds up.
void FairShareLoad(benchmark::State& state) {
    // The time between two bodies of one crowd connection: a rate of 10 gives 100,000
    // microseconds.
    const auto kCrowdPace = std::chrono::microseconds(1'000'000 / envNumber("BRELT_FAIR_CROWD_RATE", 10));
    LoadBench bench;
    bench.dataDir =
        std::filesystem::temp_directory_path() / ("brelt-service-fair-" + std::to_string(::getpid()));
    // Stands in for the language model, so the run needs no outside service and decides for itself
    // how long an answer takes. It is started before the service, whose configuration needs its
    // address.
    brelt::test::TestModelServer model;
    if (!model.start()) {
        state.SkipWithError("The test model server could not listen.");
        return;
    }
    for (auto _ : state) {
        // The usual configuration with the assistant directed to the test model and its bound per
        // minute raised out of the way, as the other bounds are.
        service::ServiceConfig config = loopbackConfig(bench.dataDir);
        config.assistantUrl = model.baseUrl().toStdString();
        config.assistantModel = "test-model";
        config.assistantPerMinute = 1u << 30;
        service::BreltService server(config);
        server.start();
        bench.port = server.port();
        httplib::Client setup("127.0.0.1", bench.port);
        const std::string email = "fair@example.com";
        const LoadAccount account = loadAccount(setup, bench.dataDir, email);
        std::vector<std::string> questions;
        bool ready = loggedIn(state, account);
        for (const char* asker : {"asker1@example.com", "asker2@example.com"}) {
            // Once something has failed no more accounts are made. The empty account stands in,
            // and the loop ends at the check below.
            const LoadAccount askerAccount = ready ? loadAccount(setup, bench.dataDir, asker) : LoadAccount{};
            ready = ready && askerAccount.ok();
            if (!ready) break;
            const auto registered = setup.Post(
                "/api/network-profile", {{"X-Brelt-Email", asker}, {"X-Brelt-Token", askerAccount.token}},
                loadProfile(asker, askerAccount.token), "application/json");
            ready = registered && registered->status == 200;
            // The code is derived from "Load Test" because loadProfile registered the asker under
            // that name; with another one it would not match. The job's description makes up
            // nearly all of the 1.2 MB.
            questions.push_back(boost::json::serialize(boost::json::object{
                {"email", asker},
                {"token", askerAccount.token},
                {"code", identity_kdf::derivedPersonalCode("Load Test", asker)},
                {"conversation", boost::json::array{boost::json::object{
                                     {"role", "user"}, {"content", "What is due this week?"}}}},
                {"appData",
                 boost::json::object{{"jobs", boost::json::array{boost::json::object{
                                                  {"id", "job-1"},
                                                  {"title", "Roof survey"},
                                                  {"description", std::string(1'200'000, 'd')}}}}}},
                {"modelPreference", "auto"}}));
        }
        if (!ready) {
            // When the first account failed, loggedIn has already given the reason, and this
            // message would be the wrong one.
            if (account.ok()) state.SkipWithError("The asking accounts could not be set up.");
            break;
        }
        const httplib::Headers bearer{{"Authorization", "Bearer " + account.session}};
        const httplib::Headers identity{{"X-Brelt-Email", email}, {"X-Brelt-Token", account.token}};
        const std::string profile = loadProfile(email, account.token);
        // /me and the write on a connection each until `end`, from an address of their own.
        const auto measure = [&](Clock::time_point end, std::vector<double>& me, std::vector<double>& write) {
            std::thread writer([&] {
                httplib::Client client("127.0.0.1", bench.port);
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);
                client.set_interface("127.0.50.2");
                while (Clock::now() < end) {
                    const auto started = Clock::now();
                    const auto result =
                        client.Post("/api/network-profile", identity, profile, "application/json");
                    if (result && result->status == 200) write.push_back(msSince(started));
                }
            });
            httplib::Client client("127.0.0.1", bench.port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_interface("127.0.50.1");
            while (Clock::now() < end) {
                const auto started = Clock::now();
                const auto result = client.Get("/api/auth/me", bearer);
                if (result && result->status == 200) me.push_back(msSince(started));
            }
            writer.join();
        };
        // No account is ever made for this e-mail, so the question below names a sender the
        // service does not know.
        const std::string nobody = "nobody@example.com";
        const std::string anonymousQuestion = boost::json::serialize(boost::json::object{
            {"email", nobody},
            {"token", "0000"},
            {"code", "QDU-NOBO-ABCDEFGH"},
            {"conversation", boost::json::array{boost::json::object{{"role", "user"}, {"content", "hello"}}}},
            {"appData", boost::json::object{{"notes", std::string(1'100'000, 'n')}}},
            {"modelPreference", "auto"}});
        // Sent without identity headers. Its size lies almost wholly in the description, so the
        // service has over a megabyte to deal with for a request that no account stands behind.
        const std::string anonymousSave = boost::json::serialize(boost::json::object{
            {"workspaceId", "team-1700000000000000"},
            {"token", std::string(48, 'a')},
            {"job", boost::json::object{
                        {"id", "job-x"}, {"title", "x"}, {"description", std::string(1'100'000, 'j')}}}});
        // Builds the full request text once, so the crowd's threads only copy it to a socket.
        // "Connection: close" fits their way of working: a new connection for each body.
        const auto raw = [](const char* path, const std::string& body) {
            return std::string("POST ") + path +
                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                   "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        };
        // The index is the `kind` of the crowd's threads: 0 asks a question, 1 saves a job.
        const std::string crowdRequests[] = {raw("/api/assistant", anonymousQuestion),
                                             raw("/api/team-jobs", anonymousSave)};
        std::atomic<long> crowdAnswered{0};
        std::atomic<long> crowdUnanswered{0};

        const int rounds = std::max(1, bench.seconds / 2);
        const auto round = std::chrono::milliseconds(bench.seconds * 1000 / rounds);
        std::vector<double> meAlone, writeAlone, meBeside, writeBeside;
        long answeredQuestions = 0;
        for (int r = 0; r < rounds; ++r) {
            measure(Clock::now() + round, meAlone, writeAlone);
            const auto end = Clock::now() + round;
            // The model answers both questions as their turn ends.
            model.setReply({200, brelt::test::TestModelServer::completion("Two jobs are due."),
                            std::chrono::duration_cast<std::chrono::milliseconds>(round)});
            // Holds the two questions and the twelve crowd connections of one round, fourteen
            // threads in all. They are joined before the next round, so no thread carries over
            // into the next measurement alone.
            std::vector<std::thread> others;
            std::atomic<long> answered{0};
            for (const std::string& body : questions) {
                others.emplace_back([&, body] {
                    httplib::Client client("127.0.0.1", bench.port);
                    // The model holds its answer back for a whole round, so the client has to be
                    // patient for longer than that.
                    client.set_read_timeout(60, 0);
                    const auto result = client.Post("/api/assistant", body, "application/json");
                    if (result && result->status == 200) ++answered;
                });
            }
            for (int a = 0; a < 6; ++a) {
                for (int kind = 0; kind < 2; ++kind) {
                    others.emplace_back([&, a, kind] {
                        const std::string source = "127.0.51." + std::to_string(a + 1);
                        // The next body is due one pace after the last, or at once if the reply
                        // took longer. With a pace of 100 ms and a reply after 250 ms, it goes out
                        // at 250 ms, and the missed turns are not made up in a burst.
                        for (auto next = Clock::now(); next < end;
                             next = std::max(next + kCrowdPace, Clock::now())) {
                            std::this_thread::sleep_until(next);
                            const int fd = connectFrom(bench.port, source);
                            if (fd < 0) break;
                            sendAll(fd, crowdRequests[kind]);
                            const RawReply reply = readReply(fd);
                            ::close(fd);
                            // Any status counts as answered, a refusal included. Only a connection
                            // that ended without a complete head counts as unanswered.
                            ++(reply.status != 0 ? crowdAnswered : crowdUnanswered);
                        }
                    });
                }
            }
            // Runs on this thread while the questions wait and the crowd sends. The join after it
            // can last past the end, because the model's answers come about then.
            measure(end, meBeside, writeBeside);
            for (auto& other : others) other.join();
            answeredQuestions += answered;
        }
        // Gives 0 when nothing was measured alone, so a failed run does not divide by zero.
        const auto ratio = [](double beside, double alone) { return alone > 0 ? beside / alone : 0; };
        const double meAloneP99 = percentile(meAlone, 0.99);
        const double meBesideP99 = percentile(meBeside, 0.99);
        const double writeAloneP99 = percentile(writeAlone, 0.99);
        const double writeBesideP99 = percentile(writeBeside, 0.99);
        state.counters["me_alone_p99_ms"] = meAloneP99;
        state.counters["me_beside_p99_ms"] = meBesideP99;
        state.counters["me_p99_ratio"] = ratio(meBesideP99, meAloneP99);
        state.counters["write_alone_p99_ms"] = writeAloneP99;
        state.counters["write_beside_p99_ms"] = writeBesideP99;
        state.counters["write_p99_ratio"] = ratio(writeBesideP99, writeAloneP99);
        state.counters["crowd_answered"] = static_cast<double>(crowdAnswered.load());
        state.counters["crowd_unanswered"] = static_cast<double>(crowdUnanswered.load());
        state.counters["questions_answered"] = static_cast<double>(answeredQuestions);
        // Two questions a round, so ten rounds ask twenty. Beside questions_answered, this shows
        // whether the waiting questions got their replies.
        state.counters["questions_asked"] = static_cast<double>(rounds * 2);
        server.stop();
    }
    model.releaseDelays();
    model.stop();
    std::error_code ec;
    std::filesystem::remove_all(bench.dataDir, ec);
}

BENCHMARK(FairShareLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Makes the main function, which runs all the benchmarks registered above. As several of them last
// for minutes, a single one can be picked with --benchmark_filter.
BENCHMARK_MAIN();
