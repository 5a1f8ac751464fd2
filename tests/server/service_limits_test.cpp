// The real `brelt-service` program under hostile requests: its memory stays bounded and it stops
// promptly with slow clients connected.

#include <gtest/gtest.h>

#include <httplib.h>
#include <signal.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "raw_socket.h"
#include "support/service_process.h"
#include "support/view_test.h"

namespace {

using rawsock::Clock;

// The program on a free port with a data folder of its own; its pid, for reading its memory
// and signalling it.
class Program {
public:
    bool start() {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(brelt::test::ServiceProcess::programPath(),
                       {"--listen", "127.0.0.1:0", "--data", dir_.filePath("service"), "--test-routes"});
        if (!process_.waitForStarted(10000)) return false;
        static const QRegularExpression ready("listening on https?://\\S+:(\\d+)");
        const auto deadline = Clock::now() + std::chrono::seconds(15);
        while (Clock::now() < deadline) {
            if (!process_.canReadLine() && !process_.waitForReadyRead(1000)) continue;
            const auto match = ready.match(QString::fromUtf8(process_.readLine()));
            if (match.hasMatch()) {
                port_ = match.captured(1).toInt();
                return true;
            }
        }
        return false;
    }
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    int port() const { return port_; }
    QProcess& process() { return process_; }

    // A line of /proc/PID/status in kilobytes ("VmRSS", "VmHWM").
    long memoryKb(const std::string& field) const {
        std::ifstream status("/proc/" + std::to_string(process_.processId()) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
        }
        return -1;
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};

std::string gzipOfZeros(std::size_t size) {
    httplib::detail::gzip_compressor compressor;
    std::string out;
    const std::string block(1024 * 1024, '\0');
    for (std::size_t done = 0; done < size; done += block.size()) {
        compressor.compress(block.data(), block.size(), done + block.size() >= size,
                            [&](const char* data, std::size_t length) {
                                out.append(data, length);
                                return true;
                            });
    }
    return out;
}

// Sends the head, then `piece` until the service stops taking it (it refuses) or `total` bytes.
void sendUntilRefused(int port, const std::string& head, const std::string& piece, std::size_t total) {
    const int fd = rawsock::connectFrom(port);
    rawsock::sendAll(fd, head);
    for (std::size_t sent = 0; sent < total; sent += piece.size()) {
        if (!rawsock::sendAll(fd, piece)) break;
    }
    rawsock::readUntilClose(fd, 2000);
    ::close(fd);
}

}  // namespace

TEST(ServiceUnderAttack, MemoryStaysBoundedWhateverTheRequestsSend) {
    Program service;
    ASSERT_TRUE(service.start());
    const int port = service.port();
    const long baseline = service.memoryKb("VmRSS");

    // A gigabyte in chunks, a gzip body that inflates to a gigabyte, 100 MB sent without a
    // length, two million header lines.
    sendUntilRefused(port, "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
                     "100000\r\n" + std::string(1024 * 1024, 'a') + "\r\n", 1024ull * 1024 * 1024);
    const std::string bomb = gzipOfZeros(1024ull * 1024 * 1024);
    sendUntilRefused(
        port,
        "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Encoding: gzip\r\nContent-Length: " +
            std::to_string(bomb.size()) + "\r\n\r\n" + bomb,
        "", 0);
    sendUntilRefused(port, "POST /api/auth/login HTTP/1.1\r\nHost: x\r\n\r\n", std::string(1024 * 1024, 'x'),
                     100ull * 1024 * 1024);
    std::string lines;
    for (int i = 0; i < 20000; ++i) lines += "X-Line: a\r\n";
    sendUntilRefused(port, "GET /api/auth/me HTTP/1.1\r\nHost: x\r\n", lines, 2000000ull * 11);

    // 600 code requests with 1 MB e-mails, over a few connections at once.
    std::vector<std::thread> senders;
    std::atomic<int> refused{0};
    for (int t = 0; t < 6; ++t) {
        senders.emplace_back([&] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            const std::string body = "{\"email\":\"" + std::string(1024 * 1024, 'e') + "@example.com\"}";
            for (int i = 0; i < 100; ++i) {
                auto result = client.Post("/api/auth/resend-code", body, "application/json");
                if (result && result->status == 400) ++refused;
            }
        });
    }
    for (auto& thread : senders) thread.join();
    EXPECT_EQ(refused, 600);
    // The body of a request of normal size is never refused for memory.
    {
        httplib::Client client("127.0.0.1", port);
        auto result = client.Post("/api/auth/login", "{\"email\":\"" + std::string(60000, 'a') + "\"}",
                                  "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 401);
    }

    // 40 bodies of 8 MiB declared, each half sent, then left hanging: the shared budget
    // refuses what does not fit.
    std::vector<int> hanging;
    for (int i = 0; i < 40; ++i) {
        const int fd = rawsock::connectFrom(port, "127.0.3." + std::to_string(1 + i));
        rawsock::sendAll(fd, "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 8388608\r\n\r\n");
        hanging.push_back(fd);
    }
    for (int fd : hanging) rawsock::sendAll(fd, std::string(4 * 1024 * 1024, 'h'));
    // And a burst of log-ins, each hash taking tens of megabytes.
    std::vector<std::thread> logins;
    for (int t = 0; t < 32; ++t) {
        logins.emplace_back([port, t] {
            httplib::Client client("127.0.0.1", port);
            client.set_interface("127.0.4." + std::to_string(1 + t));
            client.Post("/api/auth/login",
                        "{\"email\":\"x" + std::to_string(t) + "@example.com\",\"password\":\"wrong\"}",
                        "application/json");
        });
    }
    for (auto& thread : logins) thread.join();
    for (int fd : hanging) ::close(fd);

    const long peak = service.memoryKb("VmHWM");
    EXPECT_LT(peak, 256 * 1024) << "peak resident " << peak / 1024 << " MB";
    // Nothing a request sent stays: the service comes back near where it began.
    const auto settledBy =
        std::chrono::steady_clock::now() + brelt::test::scaledLimit(std::chrono::seconds(5));
    while (service.memoryKb("VmRSS") >= baseline + 48 * 1024 && std::chrono::steady_clock::now() < settledBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const long after = service.memoryKb("VmRSS");
    EXPECT_LT(after, baseline + 48 * 1024)
        << "baseline " << baseline / 1024 << " MB, after " << after / 1024 << " MB";
    httplib::Client client("127.0.0.1", port);
    auto me = client.Get("/api/auth/me");
    ASSERT_TRUE(me);
    EXPECT_EQ(me->status, 401);
}

TEST(ServiceUnderAttack, TerminationEndsTheServiceWithinFiveSecondsWhileClientsHang) {
    Program service;
    ASSERT_TRUE(service.start());
    std::vector<int> clients;
    // Ten trickling their headers, ten idle after a request, two waiting for a stalled reply.
    for (int i = 0; i < 10; ++i) {
        const int fd = rawsock::connectFrom(service.port());
        rawsock::sendAll(fd, "GET /api/auth/me HTTP/1.1\r\nHo");
        clients.push_back(fd);
    }
    for (int i = 0; i < 10; ++i) {
        const int fd = rawsock::connectFrom(service.port());
        rawsock::sendAll(fd, "GET /api/auth/me HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(rawsock::statusOf(rawsock::readReply(fd, 2000)), 401);
        clients.push_back(fd);
    }
    for (int i = 0; i < 2; ++i) {
        const int fd = rawsock::connectFrom(service.port());
        rawsock::sendAll(fd, "GET /api/test/stall?ms=60000 HTTP/1.1\r\nHost: x\r\n\r\n");
        clients.push_back(fd);
    }
    // The trickling ones keep sending a byte now and then, so no read time-out ends them.
    std::atomic<bool> done{false};
    std::thread trickler([&] {
        while (!done) {
            for (int i = 0; i < 10; ++i) rawsock::sendAll(clients[static_cast<std::size_t>(i)], "s");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const auto started = Clock::now();
    ::kill(static_cast<pid_t>(service.process().processId()), SIGTERM);
    const bool finished = service.process().waitForFinished(20000);
    const double elapsed = rawsock::msSince(started);
    done = true;
    trickler.join();
    ASSERT_TRUE(finished);
    EXPECT_LT(elapsed, 5000);
    EXPECT_EQ(service.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.process().exitCode(), 0);
    // The stalled requests were answered before the service went.
    EXPECT_EQ(rawsock::statusOf(rawsock::readReply(clients.back(), 1000)), 200);
    for (int fd : clients) ::close(fd);
}
