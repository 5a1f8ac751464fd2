// Requests an attacker or a broken client sends, straight onto the socket: each must be answered
// (or closed) at once with a JSON sentence, without the service taking in more than its caps.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "raw_socket.h"
#include "service/identity_kdf.h"
#include "service_fixture.h"
#include "support/view_test.h"

namespace {

using rawsock::Clock;

// Deflates a run of zero bytes, which shrinks to a tiny fraction of its length, so a small request
// can stand for a very large body. The compressor hands its output over in pieces, and returning
// true from the callback asks for the next one; the third argument marks this input as the last,
// so the stream is complete.
std::string gzipOfZeros(std::size_t size) {
    httplib::detail::gzip_compressor compressor;
    const std::string zeros(size, '\0');
    std::string out;
    compressor.compress(zeros.data(), zeros.size(), true, [&](const char* data, std::size_t length) {
        out.append(data, length);
        return true;
    });
    return out;
}

// Takes the values by copy, so sorting leaves the caller's list in order of arrival. The index is
// rounded down: for 300 values and p 0.99 it is 0.99 * 299 = 296.01, so index 296, and the three
// slowest are passed over. With p 1.0 the result is the maximum; an empty list gives 0.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// Lifts the soft limit on open descriptors to the hard limit, which needs no privilege. It holds
// for the whole process and is not put back; the tests that keep hundreds of sockets open call it
// first.
void raiseFileLimit() {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
}

// A loopback source address of its own for each number.
std::string sourceAddress(int block, int n) {
    return "127." + std::to_string(block) + "." + std::to_string(n / 250) + "." + std::to_string(1 + n % 250);
}

}  // namespace

using HostileHttp = ServiceTest;

TEST_F(HostileHttp, RequestsRefusedFromTheirHeadersAreAnsweredAtOnceAndClosed) {
    const std::string bomb = gzipOfZeros(16 * 1024 * 1024);
    // These fields take under 2 KiB together, so it is their number that draws the 431. The case
    // with one header of 40 KiB reaches the same status by size alone.
    std::string manyFields = "POST /api/auth/login HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 150; ++i) manyFields += "X-F" + std::to_string(i) + ": a\r\n";
    manyFields += "Content-Length: 2\r\n\r\n{}";
    // The length is given because the bytes include zeros: built from the literal alone, the
    // string would end after the first three.
    const std::string tlsHello("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03", 11);

    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const Case cases[] = {
        {"a gzip body that inflates to 16 MiB",
         "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Encoding: "
         "gzip\r\n"
         "Content-Length: " +
             std::to_string(bomb.size()) + "\r\n\r\n" + bomb,
         415},
        {"a transfer coding other than chunked",
         "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, "
         "chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         501},
        {"150 header fields", manyFields, 431},
        {"one header of 40 KiB",
         "GET /api/auth/me HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(40 * 1024, 'a') + "\r\n\r\n", 431},
        {"an expectation the service cannot meet",
         "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nExpect: 200-ok\r\nContent-Length: 2\r\n\r\n", 417},
        {"a version other than HTTP/1.x", "GET /api/auth/me HTTP/2.0\r\nHost: x\r\n\r\n", 400},
        {"a TLS hello on the plain port", tlsHello, 400},
        {"a target that is not a path", "GET http://elsewhere/api/auth/me HTTP/1.1\r\nHost: x\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        const int fd = rawsock::connectFrom(service_->port());
        ASSERT_GE(fd, 0);
        const auto started = Clock::now();
        // The result is not checked, since the service may answer and close before it has taken
        // the whole request. What counts is the reply read next.
        rawsock::sendAll(fd, c.request);
        bool closed = false;
        const std::string reply = rawsock::readUntilClose(fd, 3000, &closed);
        ::close(fd);
        // The limit is half the read timeout, so a service that answers but leaves the connection
        // open fails here as well as at the check of closed.
        EXPECT_LT(rawsock::msSince(started), 1500) << c.what;
        EXPECT_EQ(rawsock::statusOf(reply), c.status) << c.what << "\n" << reply.substr(0, 200);
        const std::string body = rawsock::bodyOf(reply);
        // A search from the end that may only match at position 0 is a prefix test: the body has
        // to begin with the error field.
        EXPECT_EQ(body.rfind("{\"error\":\"", 0), 0u) << c.what << ": " << body;
        EXPECT_TRUE(closed) << c.what;
    }
    // The service is unharmed.
    EXPECT_EQ(send("GET", "/api/auth/me").status, 401);
}

TEST_F(HostileHttp, ChunkedBodiesAndBodiesWithoutALengthAreCappedToo) {
    // 9 MiB in chunks: refused once the cap is passed, without reading the rest.
    {
        const int fd = rawsock::connectFrom(service_->port());
        rawsock::sendAll(fd,
                         "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
        // The chunk size is hexadecimal: 100000 is 1,048,576, which matches the 1 MiB of letters
        // after it. The closing chunk of size zero is never sent, so a service that waited for the
        // end of the body would give no reply in time.
        const std::string chunk = "100000\r\n" + std::string(1024 * 1024, 'a') + "\r\n";
        for (int i = 0; i < 9; ++i) {
            // A failed send means the service has already stopped taking the body. The loop ends
            // there, and the reply is still read below.
            if (!rawsock::sendAll(fd, chunk)) break;
        }
        const std::string reply = rawsock::readUntilClose(fd, 3000);
        ::close(fd);
        EXPECT_EQ(rawsock::statusOf(reply), 413) << reply.substr(0, 200);
    }
    // A request with neither a length nor chunks has no body: what follows is the next request
    // (here not one), so the service answers the first and closes on the rest.
    {
        const int fd = rawsock::connectFrom(service_->port());
        rawsock::sendAll(fd, "POST /api/auth/login HTTP/1.1\r\nHost: x\r\n\r\n");
        rawsock::sendAll(fd, std::string(1024 * 1024, 'x'));
        ::shutdown(fd, SHUT_WR);
        // Holds bytes that arrived after the end of the first reply. Both replies can come in one
        // read, so the second is put together from this buffer and whatever follows on the socket;
        // reading the socket alone could lose its start.
        std::string buffer;
        const std::string first = rawsock::readReply(fd, 3000, buffer);
        EXPECT_EQ(rawsock::statusOf(first), 401) << first;
        const std::string rest = buffer + rawsock::readUntilClose(fd, 3000);
        ::close(fd);
        EXPECT_EQ(rawsock::statusOf(rest), 400) << rest.substr(0, 200);
    }
}

// All three requests leave in one send, so the later ones are waiting while the first is handled.
// The unknown path in the middle gives a status of its own, 404 between two 200s, which makes a
// swap with either neighbour visible. The same buffer goes through the three reads because one
// read may bring in more than one reply.
TEST_F(HostileHttp, PipelinedRequestsAreAllAnsweredInOrder) {
    const Account ana = signedIn("ana@example.com");
    const std::string me =
        "GET /api/auth/me HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + ana.session + "\r\n\r\n";
    const int fd = rawsock::connectFrom(service_->port());
    rawsock::sendAll(fd, me + "GET /api/auth/nothing HTTP/1.1\r\nHost: x\r\n\r\n" + me);
    std::string buffer;
    EXPECT_EQ(rawsock::statusOf(rawsock::readReply(fd, 3000, buffer)), 200);
    EXPECT_EQ(rawsock::statusOf(rawsock::readReply(fd, 3000, buffer)), 404);
    EXPECT_EQ(rawsock::statusOf(rawsock::readReply(fd, 3000, buffer)), 200);
    ::close(fd);
}

TEST_F(HostileHttp, HeadOnAPostOnlyPathIsA405WithoutBodyAndRangesAreIgnored) {
    const Account ana = signedIn("ana@example.com");
    {
        const int fd = rawsock::connectFrom(service_->port());
        const auto started = Clock::now();
        // Connection: close lets the read below end with the reply; on a connection kept alive it
        // would run to its 3000 ms timeout and break the time limit.
        rawsock::sendAll(fd, "HEAD /api/auth/login HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        const std::string reply = rawsock::readUntilClose(fd, 3000);
        ::close(fd);
        // At once, not after a wait for a body that never comes; generous for loaded runs.
        EXPECT_LT(rawsock::msSince(started),
                  brelt::test::scaledLimit(std::chrono::milliseconds(1500)).count());
        EXPECT_EQ(rawsock::statusOf(reply), 405) << reply;
        EXPECT_EQ(rawsock::bodyOf(reply), "");
    }
    // Builds a thousand one-byte ranges, 0-0,1-1 and so on up to 999-999. The request must give a
    // plain 200 with the whole account in it, not a partial reply.
    std::string ranges = "bytes=0-0";
    for (int i = 1; i < 1000; ++i) {
        const std::string n = std::to_string(i);
        ranges.append(",").append(n).append("-").append(n);
    }
    Reply reply =
        send("GET", "/api/auth/me", {}, {{"Authorization", "Bearer " + ana.session}, {"Range", ranges}});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body.at("account").as_object().at("email").as_string(), ana.email)
        << reply.raw.substr(0, 200);
}

TEST_F(HostileHttp, ContinueIsSentOnlyAfterTheSizeAndIdentityChecks) {
    struct Case {
        const char* what;
        std::string head;
        int status;
    };
    // None of these requests sends its body, so the refusal has to come from the headers alone.
    // The first announces 62914560 bytes, which is 60 MiB; the others announce only two, so size
    // cannot be what stops them.
    const Case refused[] = {
        {"a body over the cap",
         "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: "
         "62914560\r\n\r\n",
         413},
        {"a collaboration call without identity",
         "POST /api/network-profile HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n",
         401},
        {"a method the address does not take",
         "PUT /api/auth/login HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n", 405},
    };
    for (const auto& c : refused) {
        const int fd = rawsock::connectFrom(service_->port());
        rawsock::sendAll(fd, c.head);
        const std::string reply = rawsock::readUntilClose(fd, 3000);
        ::close(fd);
        EXPECT_EQ(rawsock::statusOf(reply), c.status) << c.what << "\n" << reply;
        // The status check alone would not be enough: the interim line must not appear anywhere in
        // what came back, before or after the refusal.
        EXPECT_EQ(reply.find("100 Continue"), std::string::npos) << c.what;
    }

    const std::string body = R"({"email":"ana@example.com","password":"correct horse"})";
    const int fd = rawsock::connectFrom(service_->port());
    rawsock::sendAll(fd,
                     "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\n\r\n");
    std::string buffer;
    // Used here as a timed read: the connection stays open, so this returns after 500 ms with all
    // that has come so far. The exact comparison then shows that the interim reply came alone,
    // with no final answer before the body was sent.
    const std::string go = rawsock::readUntilClose(fd, 500);
    EXPECT_EQ(go, "HTTP/1.1 100 Continue\r\n\r\n");
    rawsock::sendAll(fd, body);
    // This test creates no account, so the log-in itself is refused. The 401 shows that the body
    // sent after the interim reply was read and judged.
    EXPECT_EQ(rawsock::statusOf(rawsock::readReply(fd, 3000, buffer)), 401);
    ::close(fd);
}

TEST_F(HostileHttp, ConnectionsPerAddressAreBoundedAndBurstsAreNotHeldBack) {
    raiseFileLimit();
    // The bound is the configured one: 64 connections from one address are held; the next one
    // from it is closed at once.
    service::ServiceConfig config;
    config.connectionsPerAddress = 64;
    // Starts the service again with the changed configuration. The port is asked for anew at each
    // connection below, so it is that of the running service.
    startService(config);
    std::vector<int> held;
    for (int i = 0; i < 64; ++i) {
        held.push_back(rawsock::connectFrom(service_->port(), "127.0.0.9"));
        ASSERT_GE(held.back(), 0);
    }
    // Let the service take them all in before the one over the bound.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Connecting can succeed even over the bound, because the kernel completes the handshake
    // before the service sees the connection. The refusal therefore shows as a close without any
    // HTTP reply, which is why the status expected below is 0.
    const int extra = rawsock::connectFrom(service_->port(), "127.0.0.9");
    rawsock::sendAll(extra, "GET /api/auth/me HTTP/1.1\r\nHost: x\r\n\r\n");
    bool closed = false;
    const std::string refused = rawsock::readUntilClose(extra, 2000, &closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(rawsock::statusOf(refused), 0);
    ::close(extra);
    // Other addresses are served meanwhile.
    const int other = rawsock::connectFrom(service_->port(), "127.0.0.10");
    // The 64 connections are still open at this point, and have to be: served after they were
    // closed, this request would not show that the count is kept for each address.
    rawsock::sendAll(other, "GET /api/auth/me HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(rawsock::statusOf(rawsock::readReply(other, 2000)), 401);
    ::close(other);
    for (int fd : held) ::close(fd);

    // A burst of 300 connections completes at once: the backlog holds them while they are taken.
    std::vector<int> burst;
    const auto started = Clock::now();
    for (int i = 0; i < 300; ++i) {
        // Non-blocking sockets make connect return before the handshake is done, so all 300
        // attempts are under way together. Blocking ones would be taken in turn, and the backlog
        // would hardly fill.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(service_->port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        burst.push_back(fd);
    }
    for (int fd : burst) {
        // A connecting socket becomes writable when its handshake ends, and poll gives 0 if that
        // takes over three seconds. The kernel does this part, so the burst may go past the 64
        // connections allowed for one address and still be timed as a whole.
        pollfd waiter{fd, POLLOUT, 0};
        EXPECT_EQ(::poll(&waiter, 1, 3000), 1);
    }
    // Together, not one after another; generous for loaded runs.
    EXPECT_LT(rawsock::msSince(started), brelt::test::scaledLimit(std::chrono::milliseconds(2500)).count());
    for (int fd : burst) ::close(fd);
}

TEST_F(HostileHttp, AHeaderTrickledByteByByteIsCutAtItsDeadline) {
    const int fd = rawsock::connectFrom(service_->port());
    // The request is 248 bytes long. At one byte each 100 ms it would take about 25 seconds, so
    // the deadline falls well inside the header.
    const std::string request =
        "GET /api/auth/me HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(200, 'a') + "\r\n\r\n";
    const auto started = Clock::now();
    bool closed = false;
    for (char c : request) {
        // The close can show up in two ways, as a failed send here or as the end of the stream in
        // the read below, and either one ends the loop.
        if (!rawsock::sendAll(fd, std::string(1, c))) {
            closed = true;
            break;
        }
        // Also sets the pace: while the connection is open this waits 100 ms for a reply that
        // should not come. The gaps are so short that a limit on silence between bytes would not
        // fire; only one on the header as a whole does.
        std::string nothing = rawsock::readUntilClose(fd, 100, &closed);
        if (closed) break;
    }
    ::close(fd);
    EXPECT_TRUE(closed);
    // The cut is expected at about ten seconds. The lower bound catches a service that drops slow
    // clients too early, the upper one a deadline that each new byte pushes back.
    EXPECT_GT(rawsock::msSince(started), 9000);
    EXPECT_LT(rawsock::msSince(started), 13000);
}

TEST_F(HostileHttp, SlowAndIdleClientsDoNotDelayOthers) {
    raiseFileLimit();
    const Account ana = signedIn("ana@example.com");
    // 200 clients trickling their headers, 100 trickling their bodies, 100 idle on keep-alive
    // after one request; from addresses of their own, under the per-address bound.
    std::vector<int> trickling;
    for (int i = 0; i < 300; ++i) {
        const int fd = rawsock::connectFrom(service_->port(), sourceAddress(11, i / 20));
        ASSERT_GE(fd, 0);
        // The last hundred send complete headers and the first byte of a 100000-byte body. The
        // first two hundred have sent nothing yet; their bytes come from the thread below.
        if (i >= 200) {
            rawsock::sendAll(fd,
                             "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n{");
        }
        trickling.push_back(fd);
    }
    std::vector<int> idle;
    for (int i = 0; i < 100; ++i) {
        const int fd = rawsock::connectFrom(service_->port(), sourceAddress(12, i / 20));
        rawsock::sendAll(fd, "GET /api/auth/me HTTP/1.1\r\nHost: x\r\n\r\n");
        // Reading the reply first makes sure the request is finished, so the connection is truly
        // idle between requests and not waiting for an answer.
        EXPECT_EQ(rawsock::statusOf(rawsock::readReply(fd, 3000)), 401);
        idle.push_back(fd);
    }
    std::atomic<bool> done{false};
    // Adds one byte to each connection every 100 ms. A row of G never completes a request line,
    // and a body of 100000 bytes would need close to three hours. Failed sends are ignored, since
    // the service may cut these clients while the loop runs.
    std::thread trickler([&] {
        while (!done) {
            for (std::size_t i = 0; i < trickling.size(); ++i)
                rawsock::sendAll(trickling[i], i < 200 ? "G" : "a");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    std::vector<double> latencies;
    httplib::Client keepAlive("127.0.0.1", service_->port());
    keepAlive.set_keep_alive(true);
    // Measured in rounds, met when one round meets the goal: tests running beside this one on
    // the same machine can starve any single round.
    for (int i = 0; i < 900; ++i) {
        // A finished round is judged before the next line clears it, so the order of the two
        // matters. Rounds are 300 requests long, and after the loop the list holds the round that
        // met the goal or, failing that, the last one.
        if (i % 300 == 0 && i > 0 && percentile(latencies, 0.99) < 100.0) break;
        if (i % 300 == 0) latencies.clear();
        const auto started = Clock::now();
        // A fresh connection each third time: the accept path must not be stuck either.
        httplib::Client fresh("127.0.0.1", service_->port());
        auto result = (i % 3 == 0 ? fresh : keepAlive).Get("/api/auth/me", bearer(ana.session));
        latencies.push_back(rawsock::msSince(started));
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, 200);
    }
    // The thread must have ended before the sockets are closed. Otherwise it could write to a
    // descriptor number that had meanwhile been given to another connection.
    done = true;
    trickler.join();
    for (int fd : trickling) ::close(fd);
    for (int fd : idle) ::close(fd);
    // The fault held others for ten seconds and more; the tight figure is the load bench's, since
    // the suite shares the machine with other tests.
    EXPECT_LT(percentile(latencies, 0.99),
              double(brelt::test::scaledLimit(std::chrono::milliseconds(1000)).count()));
}

TEST_F(HostileHttp, ALogInFloodIsAnsweredAndLeavesOtherEndpointsResponsive) {
    raiseFileLimit();
    const Account ana = signedIn("ana@example.com");
    const std::string token = identity_kdf::derivePersonalToken(ana.email, ana.password);
    const std::string profile = boost::json::serialize(
        boost::json::object{{"code", identity_kdf::derivedPersonalCode("Ana Lopez", ana.email)},
                            {"token", token},
                            {"name", "Ana Lopez"},
                            {"email", ana.email}});

    // The latency goal is measured in rounds of three seconds, and met when one round meets it:
    // other tests running on this machine at the same time can starve any single round.
    std::vector<double> floodLatencies;
    std::vector<double> meLatencies;
    std::vector<double> profileLatencies;
    int unanswered = 0;
    int busy = 0;
    std::atomic<int> unexpected{0};
    for (int round = 0; round < 3; ++round) {
        meLatencies.clear();
        profileLatencies.clear();
        const auto end = Clock::now() + std::chrono::seconds(3);
        // 256 connections logging in at once, driven from one thread (256 client threads would
        // measure this machine's scheduler rather than the service). Each takes a fresh address
        // every ten requests, so per-address counting does not end the flood early.
        std::thread flood([&] {
            // One client of the flood, with at most one request in flight. An fd of -1 means it
            // has no socket; requests counts what it has sent in this round, and batch the
            // addresses it has used.
            struct Connection {
                int fd = -1;
                std::string buffer;
                Clock::time_point sent;
                int requests = 0;
                int batch = 0;
            };
            std::vector<Connection> connections(256);
            const int firstBatch = round * 10;
            // Sends the next log-in of a connection, first opening a new socket if there is none
            // or if ten requests have been sent since the last multiple of ten.
            const auto next = [&](Connection& c, int index) {
                if (c.fd < 0 || c.requests % 10 == 0) {
                    if (c.fd >= 0) ::close(c.fd);
                    // Each connection has 40 numbers to itself within one of four blocks, so no
                    // two share an address. Index 5 in round 1, on its third batch, gets block 21
                    // and n = 40 + (10 + 2) = 52, which is 127.21.0.53. The start moves by ten
                    // each round, so early batches do not return to addresses just used.
                    c.fd = rawsock::connectFrom(
                        service_->port(),
                        sourceAddress(20 + index % 4, (index / 4) * 40 + (firstBatch + c.batch++) % 40));
                    // Part of a reply from the old socket would otherwise be read as the start of
                    // the first reply on the new one.
                    c.buffer.clear();
                }
                // The name joins index and request number, as in flood7-12, so within a round no
                // account is tried twice and failures do not pile up on one.
                const std::string body = "{\"email\":\"flood" + std::to_string(index) + "-" +
                                         std::to_string(c.requests) +
                                         "@example.com\",\"password\":\"wrong password\"}";
                c.sent = Clock::now();
                ++c.requests;
                rawsock::sendAll(
                    c.fd,
                    "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                    "Content-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n" + body);
            };
            for (int i = 0; i < 256; ++i) next(connections[static_cast<std::size_t>(i)], i);
            std::vector<pollfd> waiters(256);
            char chunk[16384];
            while (Clock::now() < end) {
                // Filled in again on every turn, because sending the next request may have
                // replaced a socket.
                for (std::size_t i = 0; i < 256; ++i) waiters[i] = pollfd{connections[i].fd, POLLIN, 0};
                if (::poll(waiters.data(), waiters.size(), 50) <= 0) continue;
                for (std::size_t i = 0; i < 256; ++i) {
                    if (!(waiters[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    Connection& c = connections[i];
                    const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
                    // Every connection has a request outstanding, so a close or an error here
                    // means that request got no complete answer.
                    if (n <= 0) {
                        ++unanswered;
                        ::close(c.fd);
                        // The socket is closed already; -1 makes the next call open a new one
                        // without closing the same number twice.
                        c.fd = -1;
                        next(c, static_cast<int>(i));
                        continue;
                    }
                    c.buffer.append(chunk, static_cast<std::size_t>(n));
                    const auto headEnd = c.buffer.find("\r\n\r\n");
                    const auto length = c.buffer.find("Content-Length: ");
                    // A reply may arrive in pieces. Until the headers are complete and the length
                    // is known, the bytes stay in the buffer for the next turn.
                    if (headEnd == std::string::npos || length == std::string::npos) continue;
                    // The 4 covers the blank line that ends the headers, and 16 is the length of
                    // the field name with its colon and space. With headers ending at 120 and a
                    // length of 45, the reply is complete at 169 bytes.
                    const std::size_t total = headEnd + 4 + std::stoul(c.buffer.substr(length + 16));
                    if (c.buffer.size() < total) continue;
                    const std::string reply = c.buffer.substr(0, total);
                    c.buffer.erase(0, total);
                    floodLatencies.push_back(rawsock::msSince(c.sent));
                    const int status = rawsock::statusOf(reply);
                    // A 429 is an accepted answer whatever its reason, but only one whose text
                    // says busy is counted, as the sign that the hashing pool was full.
                    if (status == 429 && reply.find("busy") != std::string::npos) ++busy;
                    if (status != 401 && status != 429) ++unexpected;
                    next(c, static_cast<int>(i));
                }
            }
            // A request still waiting long after it was sent never got its answer.
            for (auto& c : connections) {
                if (c.fd >= 0 && rawsock::msSince(c.sent) > 5000) ++unanswered;
                ::close(c.fd);
            }
        });

        std::thread meLoad([&] {
            httplib::Client client("127.0.0.1", service_->port());
            client.set_keep_alive(true);
            while (Clock::now() < end) {
                const auto started = Clock::now();
                auto result = client.Get("/api/auth/me", bearer(ana.session));
                meLatencies.push_back(rawsock::msSince(started));
                if (!result || result->status != 200) ++unexpected;
            }
        });
        httplib::Client collaboration("127.0.0.1", service_->port());
        collaboration.set_keep_alive(true);
        // Headers and body leave in two writes; without this the second waits for a delayed ACK.
        collaboration.set_tcp_nodelay(true);
        while (Clock::now() < end) {
            const auto started = Clock::now();
            auto result = collaboration.Post("/api/network-profile", identity(ana.email, token), profile,
                                             "application/json");
            profileLatencies.push_back(rawsock::msSince(started));
            if (!result || result->status != 200) ++unexpected;
        }
        // Both threads must have finished before the lists are read: the percentiles below sort
        // copies of them, and a new round clears them.
        meLoad.join();
        flood.join();

        if (percentile(meLatencies, 0.99) < 50.0 && percentile(profileLatencies, 0.99) < 50.0) break;
    }

    EXPECT_EQ(unanswered, 0);
    EXPECT_EQ(unexpected, 0);
    EXPECT_GT(busy, 0) << "the hashing pool never filled, so the flood did not test it";
    // The fault left connections unanswered for 30 s and others waiting for seconds; the tight
    // figures (p99 under 50 ms) are the load bench's, since the suite shares the machine.
    EXPECT_LT(percentile(floodLatencies, 1.0), 15000.0);
    EXPECT_LT(percentile(meLatencies, 0.99),
              double(brelt::test::scaledLimit(std::chrono::milliseconds(1000)).count()))
        << meLatencies.size() << " requests, median " << percentile(meLatencies, 0.5) << " ms, max "
        << percentile(meLatencies, 1.0) << " ms";
    EXPECT_LT(percentile(profileLatencies, 0.99),
              double(brelt::test::scaledLimit(std::chrono::milliseconds(1000)).count()))
        << profileLatencies.size() << " requests, median " << percentile(profileLatencies, 0.5) << " ms, max "
        << percentile(profileLatencies, 1.0) << " ms";
}
