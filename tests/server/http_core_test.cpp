/*
 * Checks how a running service answers ordinary, malformed and oversized HTTP requests, and how
 * its test routes and its shutdown behave. Most requests go through the fixture's client, which
 * gives back a parsed reply. Where the exact bytes or the closing of the connection matter, a raw
 * socket is used instead and reports whether the service ended it. Time limits are part of several
 * checks: they tell a refusal made at once from one that waited for a body or a stall.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "service_fixture.h"

namespace {

// Sends raw bytes on a fresh connection and gives what comes back until the service closes
// it or two seconds pass.
std::string exchangeRaw(int port, const std::string& request, bool& closedByService) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On a failed connect the result is empty and closedByService keeps the value the caller gave
    // it.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return {};
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    // The timeout applies to each receive, so the wait starts again whenever bytes arrive.
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string reply;
    char buffer[4096];
    closedByService = false;
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Only an orderly close by the service gives 0. A timeout or a reset gives -1, which ends
        // the loop with the flag still false.
        if (n == 0) closedByService = true;
        if (n <= 0) break;
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return reply;
}

}  // namespace

using HttpCore = ServiceTest;

TEST_F(HttpCore, EveryRefusalIsAJsonSentence) {
    struct Case {
        const char* method;
        const char* path;
        std::string body;
        int status;
    };
    // The bodies fail at different stages: one is not JSON, one is valid JSON but not an object,
    // and one holds the byte C3, which in UTF-8 must be followed by a continuation byte and here
    // is followed by an opening bracket. The last case carries no identity, so it gets 401.
    const Case cases[] = {
        {"GET", "/", "", 404},
        {"GET", "/api/auth/nothing", "", 404},
        {"PUT", "/api/auth/login", "{}", 405},
        {"GET", "/api/auth/login", "", 405},
        {"POST", "/api/auth/login", "{not json", 400},
        {"POST", "/api/auth/login", "[1, 2]", 400},
        {"POST", "/api/auth/login", "{\"email\": \"\xC3\x28\"}", 400},
        {"POST", "/api/network-profile", "{}", 401},
    };
    for (const auto& c : cases) {
        Reply reply = send(c.method, c.path, c.body);
        EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path;
        const std::string error = reply.error();
        EXPECT_FALSE(error.empty()) << c.method << " " << c.path << ": " << reply.raw;
        EXPECT_EQ(error.back(), '.') << error;
    }
}

TEST_F(HttpCore, ABodyOverTheCapIsRefusedFromItsHeadersAndTheConnectionClosed) {
    bool closed = false;
    const auto started = std::chrono::steady_clock::now();
    // 60 MB announced, none of it sent: the reply must not wait for the body.
    const std::string reply =
        exchangeRaw(service_->port(),
                    "POST /api/auth/login HTTP/1.1\r\nHost: test\r\nContent-Type: application/json\r\n"
                    "Content-Length: 62914560\r\n\r\n{\"email\":",
                    closed);
    // Two seconds is also the receive timeout of the raw exchange, so staying under it means the
    // service both answered and closed by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << reply;
    EXPECT_NE(reply.find("{\"error\":\""), std::string::npos) << reply;
    EXPECT_TRUE(closed) << "the unread body must not be parsed as the next request";

    // A body just under the cap is read and judged normally; the service keeps serving.
    Reply large =
        send("POST", "/api/auth/login", "{\"email\":\"" + std::string(8 * 1024 * 1024 - 64, 'a') + "\"}");
    // The letters and the 12 characters around them make 8388556 bytes, 52 short of 8 MiB. A 401
    // in place of 413 shows that the size was accepted and the log-in itself refused.
    EXPECT_EQ(large.status, 401);
    EXPECT_EQ(send("GET", "/api/auth/me").status, 401);
}

TEST_F(HttpCore, APostWithoutLengthHasAnEmptyBody) {
    const Account ana = signedIn("ana@example.com");
    bool closed = false;
    const std::string reply =
        exchangeRaw(service_->port(),
                    "POST /api/auth/logout HTTP/1.1\r\nHost: test\r\nAuthorization: Bearer " + ana.session +
                        "\r\nConnection: close\r\n\r\n",
                    closed);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    // The reply alone would not prove that the log-out took effect; the same session has to be
    // refused afterwards.
    EXPECT_EQ(send("GET", "/api/auth/me", {}, bearer(ana.session)).status, 401);
}

TEST_F(HttpCore, TestRoutesReachEveryTransportFailure) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(send("GET", "/api/test/stall?ms=300").status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));

    Reply withError = send("GET", "/api/test/status?code=500&error=Team%20not%20found.");
    EXPECT_EQ(withError.status, 500);
    EXPECT_EQ(withError.error(), "Team not found.");
    Reply bare = send("GET", "/api/test/status?code=500");
    EXPECT_EQ(bare.status, 500);
    EXPECT_EQ(bare.raw, "{}");
    // The value of errorJson goes into the reply as JSON, so 42 stays a number, unlike the text
    // given through error.
    EXPECT_EQ(send("POST", "/api/test/status?code=400&errorJson=42").raw, "{\"error\":42}");

    auto html = client_->Get("/api/test/html404");
    ASSERT_TRUE(html);
    EXPECT_EQ(html->status, 404);
    EXPECT_EQ(html->body.rfind("<!doctype html>", 0), 0u);
    EXPECT_EQ(send("GET", "/api/test/list").raw.front(), '[');
    EXPECT_EQ(send("GET", "/api/test/empty").raw, "");

    auto download = client_->Get("/api/test/download?bytes=300000");
    ASSERT_TRUE(download);
    ASSERT_EQ(download->body.size(), 300000u);
    // Each byte is its position modulo 251, so the last one is 54. Checking it shows that the end
    // of the download is in its right place, beyond the size being correct.
    EXPECT_EQ(static_cast<unsigned char>(download->body[299999]), 299999 % 251);

    Reply echo = send("PATCH", "/api/test/echo", "{\"a\":1}", {{"X-Brelt-Token", "abc"}});
    EXPECT_EQ(echo.text("method"), "PATCH");
    EXPECT_EQ(echo.body.at("headers").as_object().at("x-brelt-token").as_string(), "abc");
    // The request body comes back in Base64: the seven bytes sent become twelve characters, two of
    // them padding.
    EXPECT_EQ(echo.text("bodyBase64"), "eyJhIjoxfQ==");
}

TEST_F(HttpCore, TestRoutesExistOnlyWhenAskedFor) {
    startService({}, false);
    // Without them the path is just another collaboration path: refused before anything runs.
    const auto started = std::chrono::steady_clock::now();
    // The stall asked for is longer than the limit below, so a route that still ran would fail on
    // time as well as on status.
    Reply reply = send("GET", "/api/test/stall?ms=3000");
    EXPECT_EQ(reply.status, 401);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST_F(HttpCore, StopEndsAStalledRequestPromptly) {
    // The delay lets the stalled request get under way before the service is stopped. The request
    // blocks this test's own thread, so the stop has to come from another one.
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        service_->stop();
    });
    const auto started = std::chrono::steady_clock::now();
    // The reply is not looked at, since a stopped service may give none. What is measured is that
    // both this call and the stop end long before the 60 seconds asked for.
    send("GET", "/api/test/stall?ms=60000");
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}
