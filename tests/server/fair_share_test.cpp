// What one caller's wait may hold: a question waiting on a slow model, a crowd of large bodies
// and a stalled store writer each keep to a share of the service, and everyone else is answered.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "raw_socket.h"
#include "support/service_process.h"
#include "support/test_model_server.h"
#include "support/view_test.h"
#include "team_fixture.h"

namespace {

using rawsock::Clock;
using namespace std::chrono_literals;
namespace json = boost::json;

constexpr const char* kStoreBusy =
    "The Brelt service is busy saving other changes. Please try again in a moment.";

std::string request(const std::string& path, const std::string& body, const std::string& headers = {}) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string identityHeaders(const TeamCaller& caller) {
    return "X-Brelt-Email: " + caller.email + "\r\nX-Brelt-Token: " + caller.personalToken + "\r\n";
}

// The sentence of a reply's JSON body; empty when it has none.
std::string sentenceOf(const std::string& reply) {
    boost::system::error_code ec;
    const auto value = json::parse(rawsock::bodyOf(reply), ec);
    if (ec || !value.is_object() || !value.as_object().contains("error")) return {};
    const auto& error = value.as_object().at("error");
    return error.is_string() ? std::string(error.as_string()) : std::string();
}

// The replies that arrive on the connections until `wanted` of them have, or `limit` passes.
std::map<int, std::string> repliesOf(const std::vector<int>& fds, std::size_t wanted,
                                     std::chrono::milliseconds limit) {
    std::map<int, std::string> replies;
    std::map<int, std::string> buffers;
    const auto end = Clock::now() + limit;
    while (replies.size() < wanted && Clock::now() < end) {
        for (const int fd : fds) {
            if (replies.contains(fd)) continue;
            std::string reply = rawsock::readReply(fd, 5, buffers[fd]);
            if (!reply.empty()) replies.emplace(fd, std::move(reply));
        }
    }
    return replies;
}

// Runs its work when the scope ends, however it ends.
struct Finally {
    std::function<void()> work;
    ~Finally() { work(); }
};

// Holds the store's writer while `held`, as a disk that has stopped answering would.
struct WriterHold {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    int entered = 0;

    std::function<void()> gate() {
        return [this] {
            std::unique_lock lock(mutex);
            if (!held) return;
            ++entered;
            changed.notify_all();
            changed.wait(lock, [this] { return !held; });
        };
    }
    void hold() {
        std::lock_guard lock(mutex);
        held = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            held = false;
        }
        changed.notify_all();
    }
    bool waitEntered(int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, brelt::test::scaledLimit(20s), [&] { return entered >= count; });
    }
};

}  // namespace

class FairShare : public TeamServiceTest {
protected:
    void SetUp() override {
        // A refused body closes its connection while the client may still be writing.
        std::signal(SIGPIPE, SIG_IGN);
        ASSERT_TRUE(model.start());
        startService(withModel({}));
        client_->set_read_timeout(60, 0);
        buildTeam();
    }

    void TearDown() override {
        hold.release();
        model.releaseDelays();
        // The service goes before the model and the hold its settings point to.
        service_.reset();
    }

    service::ServiceConfig withModel(service::ServiceConfig config) {
        config.assistantUrl = model.baseUrl().toStdString();
        config.assistantModel = "test-model";
        config.writeGate = hold.gate();
        return config;
    }

    // Registers the caller's personal code, as the app does before its first question.
    std::string registerCode(const TeamCaller& caller) {
        const std::string code = identity_kdf::derivedPersonalCode("Ana Lopez", caller.email);
        const Reply reply = call(caller, "POST", "/api/network-profile",
                                 {{"code", code}, {"token", caller.personalToken}, {"email", caller.email}});
        EXPECT_EQ(reply.status, 200) << reply.raw;
        return code;
    }

    // A question with the whole workspace beside it, about `bytes` long.
    static std::string question(const std::string& email, const std::string& token, const std::string& code,
                                std::size_t bytes) {
        return json::serialize(json::object{
            {"email", email},
            {"token", token},
            {"code", code},
            {"conversation",
             json::array{json::object{{"role", "user"}, {"content", "What is due this week?"}}}},
            {"appData",
             json::object{{"jobs", json::array{json::object{{"id", "job-1"},
                                                            {"title", "Roof survey"},
                                                            {"description", std::string(bytes, 'd')}}}}}},
            {"modelPreference", "auto"}});
    }

    std::string largeJobSave(const TeamCaller& caller, const std::string& id, std::size_t bytes) {
        return json::serialize(json::object{
            {"workspaceId", kTeamId},
            {"token", caller.teamToken},
            {"actorEmail", caller.email},
            {"actorToken", caller.personalToken},
            {"job",
             json::object{{"id", id}, {"title", "Site survey"}, {"description", std::string(bytes, 'j')}}}});
    }

    // Sends a whole request from `source` and leaves its reply to be read.
    int sendFrom(const std::string& source, const std::string& text) {
        const int fd = rawsock::connectFrom(service_->port(), source);
        EXPECT_GE(fd, 0) << source;
        if (fd >= 0) rawsock::sendAll(fd, text);
        return fd;
    }

    brelt::test::TestModelServer model;
    WriterHold hold;
};

TEST_F(FairShare, QuestionsWaitingOnASlowModelAndACrowdOfLargeBodiesHoldUpNoOneElse) {
    const Account bystander = signedIn("gi@example.com");
    // The model takes minutes over both questions; until the end of the test, in fact.
    model.setReply({200, brelt::test::TestModelServer::completion("Two jobs are due."), 10min});
    std::vector<std::future<std::pair<int, std::string>>> questions;
    for (const TeamCaller* asker : {&admin, &member}) {
        const std::string body =
            question(asker->email, asker->personalToken, registerCode(*asker), 1'200'000);
        questions.push_back(std::async(std::launch::async, [port = service_->port(), body] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(600, 0);
            const auto result = client.Post("/api/assistant", body, "application/json");
            return result ? std::make_pair(result->status, result->body) : std::make_pair(0, std::string());
        }));
    }
    ASSERT_TRUE(
        brelt::test::waitFor([&] { return model.requestCount() >= 2; }, brelt::test::scaledLimit(20s)));

    // Then a crowd from six addresses, each with twelve bodies of 1.1 MB that no account can be
    // found for: half to a collaboration path without identity, half as questions naming none.
    const std::string anonymousJob =
        largeJobSave(TeamCaller{"nobody@example.com", "x", "y"}, "job-x", 1'100'000);
    const std::string anonymousQuestion =
        question("nobody@example.com", "0000", "QDU-NOBO-ABCDEFGH", 1'100'000);
    std::mutex mutex;
    std::vector<std::string> crowdReplies;
    std::atomic<int> sent{0};
    std::vector<std::thread> crowd;
    // Before the waits for the questions and the crowd end, whatever stops the test.
    const Finally answered{[&] {
        model.releaseDelays();
        for (auto& sender : crowd)
            if (sender.joinable()) sender.join();
    }};
    for (int a = 0; a < 6; ++a) {
        crowd.emplace_back([&, a] {
            const std::string source = "127.0.61." + std::to_string(a + 1);
            std::vector<int> fds;
            for (int k = 0; k < 12; ++k) {
                fds.push_back(sendFrom(source, k % 2 ? request("/api/team-jobs", anonymousJob)
                                                     : request("/api/assistant", anonymousQuestion)));
                ++sent;
            }
            const auto answeredBy = Clock::now() + 30s;
            for (const int fd : fds) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(answeredBy - Clock::now());
                const std::string reply = rawsock::readReply(fd, int(std::max<long long>(1, left.count())));
                ::close(fd);
                std::lock_guard lock(mutex);
                crowdReplies.push_back(reply);
            }
        });
    }
    ASSERT_TRUE(brelt::test::waitFor([&] { return sent == 72; }, brelt::test::scaledLimit(20s)));

    // Requests without a body, asked one after another until the crowd has its answers, and a
    // third account's large save are answered as if alone.
    std::atomic<bool> crowdDone{false};
    std::vector<std::pair<int, double>> meReplies;
    std::thread meLoop([&] {
        httplib::Client client("127.0.0.1", service_->port());
        client.set_read_timeout(60, 0);
        do {
            const auto started = Clock::now();
            const auto me = client.Get("/api/auth/me", bearer(bystander.session));
            meReplies.emplace_back(me ? me->status : 0, rawsock::msSince(started));
        } while (!crowdDone);
    });
    httplib::Client other("127.0.0.1", service_->port());
    other.set_read_timeout(60, 0);
    const auto started = Clock::now();
    const auto save = other.Post("/api/team-jobs", as(owner), largeJobSave(owner, "job-survey", 1'200'000),
                                 "application/json");
    const double saveMs = rawsock::msSince(started);
    EXPECT_TRUE(save && save->status == 200) << (save ? save->body.substr(0, 200) : "no reply");
    // The fault held it for the whole of the model's wait.
    EXPECT_LT(saveMs, double(brelt::test::scaledLimit(10s).count()));

    // Every body of the crowd is answered with a refusal and its sentence, while the model still
    // has both questions.
    for (auto& sender : crowd) sender.join();
    crowdDone = true;
    meLoop.join();
    ASSERT_EQ(crowdReplies.size(), 72u);
    for (const std::string& reply : crowdReplies) {
        const int status = rawsock::statusOf(reply);
        EXPECT_TRUE(status == 401 || status == 503) << reply.substr(0, 300);
        EXPECT_TRUE(sentenceOf(reply).ends_with('.')) << reply.substr(0, 300);
    }
    // The fault held /me once every worker waited for a large-body slot.
    for (const auto& [status, ms] : meReplies) {
        EXPECT_EQ(status, 200);
        EXPECT_LT(ms, double(brelt::test::scaledLimit(5s).count()));
    }
    for (auto& asked : questions) EXPECT_EQ(asked.wait_for(0s), std::future_status::timeout);

    // Once the model answers, both questions get their replies.
    model.releaseDelays();
    for (auto& asked : questions) {
        const auto [status, body] = asked.get();
        EXPECT_EQ(status, 200) << body;
        EXPECT_NE(body.find("Two jobs are due."), std::string::npos) << body;
    }
}

TEST_F(FairShare, ALargeBodyWaitsForItsTurnOnlySoLongAndOnlySoManyFromOneAddress) {
    service::ServiceConfig config;
    config.largeBodiesPerAddress = 1;
    config.largeBodyWait = 1s;
    config.writeWait = 60s;
    startService(withModel(config));
    hold.hold();

    // Two large saves from two addresses take both turns: one holds the stalled writer, the
    // other waits for it.
    const int first =
        sendFrom("127.0.62.1",
                 request("/api/team-jobs", largeJobSave(owner, "job-a", 1'200'000), identityHeaders(owner)));
    const int second =
        sendFrom("127.0.62.2",
                 request("/api/team-jobs", largeJobSave(admin, "job-b", 1'200'000), identityHeaders(admin)));
    ASSERT_TRUE(hold.waitEntered(1));
    ASSERT_TRUE(brelt::test::waitFor([&] { return service_->context().store().waitingWrites() == 1; },
                                     brelt::test::scaledLimit(20s)));

    // Past its address's share: refused at once. Waiting for a turn: refused once its time is up.
    // Both while the two turns are still held.
    const auto started = Clock::now();
    const int sameAddress =
        sendFrom("127.0.62.1",
                 request("/api/team-jobs", largeJobSave(owner, "job-c", 1'200'000), identityHeaders(owner)));
    const int waiting = sendFrom(
        "127.0.62.3",
        request("/api/team-jobs", largeJobSave(member, "job-d", 1'200'000), identityHeaders(member)));
    for (const int fd : {sameAddress, waiting}) {
        const std::string reply = rawsock::readReply(fd, 30000);
        ::close(fd);
        EXPECT_EQ(rawsock::statusOf(reply), 503) << reply.substr(0, 300);
        EXPECT_EQ(sentenceOf(reply), "The Brelt service is busy. Please try again in a moment.");
    }
    // The fault held both until the writer was free again.
    EXPECT_LT(rawsock::msSince(started), double(brelt::test::scaledLimit(10s).count()));

    hold.release();
    for (const int fd : {first, second}) {
        const std::string reply = rawsock::readReply(fd, 30000);
        ::close(fd);
        EXPECT_EQ(rawsock::statusOf(reply), 200) << reply.substr(0, 300);
    }
}

TEST_F(FairShare, ShortRequestsAreAnsweredWhileTheStoresWriterIsHeld) {
    service::ServiceConfig config;
    config.writeWait = 2s;
    startService(withModel(config));
    const Account bystander = signedIn("gi@example.com");
    const std::string profile =
        json::serialize(json::object{{"code", identity_kdf::derivedPersonalCode("Ana Lopez", member.email)},
                                     {"token", member.personalToken},
                                     {"email", member.email}});
    hold.hold();

    // Eighty writes, more than there are request threads: one holds the writer, a share waits
    // for it, the rest are turned away.
    std::vector<int> writes;
    for (int i = 0; i < 80; ++i)
        writes.push_back(
            sendFrom("127.0.63.1", request("/api/network-profile", profile, identityHeaders(member))));
    ASSERT_TRUE(hold.waitEntered(1));

    httplib::Client other("127.0.0.1", service_->port());
    other.set_read_timeout(15, 0);
    const auto started = Clock::now();
    const auto me = other.Get("/api/auth/me", bearer(bystander.session));
    ASSERT_TRUE(me) << "GET /api/auth/me was not answered while the writer was held";
    EXPECT_EQ(me->status, 200);
    // The fault left it unanswered until the writer was free.
    EXPECT_LT(rawsock::msSince(started), double(brelt::test::scaledLimit(5s).count()));

    // Every write but the held one gives up with a 503 and its sentence, the writer still held.
    const auto replies = repliesOf(writes, 79, config.writeWait + 10s);
    ASSERT_EQ(replies.size(), 79u);
    for (const auto& [fd, reply] : replies) {
        EXPECT_EQ(rawsock::statusOf(reply), 503) << reply.substr(0, 300);
        EXPECT_EQ(sentenceOf(reply), kStoreBusy);
    }
    std::vector<int> unanswered;
    for (const int fd : writes) {
        if (!replies.contains(fd))
            unanswered.push_back(fd);
        else
            ::close(fd);
    }
    ASSERT_EQ(unanswered.size(), 1u);

    hold.release();
    const std::string held = rawsock::readReply(unanswered.front(), 30000);
    ::close(unanswered.front());
    EXPECT_EQ(rawsock::statusOf(held), 200) << held.substr(0, 300);
    EXPECT_EQ(call(member, "POST", "/api/network-profile", json::parse(profile).as_object()).status, 200);
}

TEST(ModelKey, GoesOnlyOverHttpsOrToThisComputer) {
    struct Case {
        const char* url;
        bool key;
        bool starts;
    };
    const Case cases[] = {
        {"http://203.0.113.5/v1", true, false}, {"http://model.example.com:8080/v1", true, false},
        {"http://203.0.113.5/v1", false, true}, {"https://203.0.113.5/v1", true, true},
        {"http://127.0.0.1:9/v1", true, true},  {"http://localhost:9/v1", true, true},
        {"http://[::1]:9/v1", true, true},
    };
    for (const Case& c : cases) {
        const QString what = QString::fromLatin1(c.url) + (c.key ? " with a key" : " without a key");
        QTemporaryDir data;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("BRELT_ASSISTANT_API_KEY"));
        if (c.key)
            environment.insert(QStringLiteral("BRELT_ASSISTANT_API_KEY"), QStringLiteral("sk-test-secret"));
        process.setProcessEnvironment(environment);
        process.start(brelt::test::ServiceProcess::programPath(),
                      {"--listen", "127.0.0.1:0", "--data", data.filePath("service"), "--assistant-url",
                       c.url, "--assistant-model", "test-model"});
        ASSERT_TRUE(process.waitForStarted(10000)) << what.toStdString();
        if (c.starts) {
            // It says where it listens once it serves.
            ASSERT_TRUE(brelt::test::waitFor(
                [&] {
                    process.waitForReadyRead(50);
                    return process.state() != QProcess::Running ||
                           process.peek(4096).contains("brelt-service listening on");
                },
                brelt::test::scaledLimit(15s)))
                << what.toStdString();
            EXPECT_EQ(process.state(), QProcess::Running) << what.toStdString();
            process.terminate();
            EXPECT_TRUE(process.waitForFinished(10000)) << what.toStdString();
        } else {
            ASSERT_TRUE(process.waitForFinished(10000)) << what.toStdString();
            EXPECT_NE(process.exitCode(), 0) << what.toStdString();
            const QString error = QString::fromUtf8(process.readAllStandardError()).trimmed();
            EXPECT_TRUE(error.endsWith('.')) << error.toStdString();
            EXPECT_TRUE(error.contains(QStringLiteral("https"))) << error.toStdString();
            EXPECT_FALSE(error.contains(QStringLiteral("sk-test-secret"))) << error.toStdString();
        }
    }
}
