// Feeds bytes to brelt-service's request handling as a connection would: parsed with the
// listener's limits, judged from the headers, answered by the routes (one request or several
// pipelined), and the reply's head written. The first byte picks the mode and the client
// address; in structured mode the input becomes the JSON body of one of the endpoints, with or
// without a signed-in account's session and collaboration identity.

#include <boost/asio/buffer.hpp>
#include <httplib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/brelt_service.h"
#include "core/http_core.h"
#include "core/http_exchange.h"
#include "service/identity_kdf.h"

namespace {

namespace http_exchange = service::http_exchange;

struct Endpoint {
    const char* method;
    const char* path;
};

constexpr Endpoint kEndpoints[] = {
    {"POST", "/api/auth/signup"},      {"POST", "/api/auth/verify-email"},
    {"POST", "/api/auth/resend-code"}, {"POST", "/api/auth/login"},
    {"POST", "/api/auth/logout"},      {"GET", "/api/auth/me"},
    {"POST", "/api/network-profile"},  {"HEAD", "/api/auth/login"},
    {"PATCH", "/api/network-profile"}, {"GET", "/api/elsewhere?a=1&b=%20+x"},
};

struct Harness {
    std::filesystem::path dir;
    std::unique_ptr<service::BreltService> service;
    std::string email = "fuzz@example.com";
    std::string password = "correct horse";
    std::string session;
    std::string token;
    std::uint64_t runs = 0;

    Harness() {
        char pattern[] = "/tmp/brelt-fuzz-XXXXXX";
        dir = ::mkdtemp(pattern);
        service::ServiceConfig config;
        config.host = "127.0.0.1";
        config.port = 0;
        config.dataDir = dir / "service";
        config.log = [](const std::string&) {};
        service = std::make_unique<service::BreltService>(config);

        // One signed-in account, so collaboration paths are reached past the identity check.
        call("POST", "/api/auth/signup",
             R"({"name":"Fuzz","email":"fuzz@example.com","password":"correct horse"})");
        call("POST", "/api/auth/verify-email",
             R"({"email":"fuzz@example.com","code":")" + newestCode() + R"("})");
        const auto login =
            call("POST", "/api/auth/login", R"({"email":"fuzz@example.com","password":"correct horse"})");
        session = std::string(boost::json::parse(login).at("token").as_string());
        token = identity_kdf::derivePersonalToken(email, password);
    }

    ~Harness() {
        service.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::string call(const std::string& method, const std::string& path, const std::string& body) {
        httplib::Request req;
        req.method = method;
        req.path = path;
        req.body = body;
        req.remote_addr = "127.0.0.1";
        httplib::Response res;
        service->handle(req, res);
        service::takeReplyHold();
        return res.body;
    }

    std::string newestCode() {
        std::string newest;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "service" / "mail")) {
            if (entry.path().filename().string() > newest) newest = entry.path().filename().string();
        }
        std::ifstream in(dir / "service" / "mail" / newest);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return std::string(boost::json::parse(content).at("code").as_string());
    }

    // Sign-ups write mail files; the folder is emptied now and then so a long run does not fill it.
    void sweepMail() {
        if (++runs % 4096 != 0) return;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "service" / "mail", ec)) {
            std::filesystem::remove(entry.path(), ec);
        }
    }

    // Answers every whole request in `bytes` the way the listener does; stops where a
    // connection would be closed or would wait for more.
    void feed(std::string_view bytes, const std::string& address) {
        while (!bytes.empty()) {
            while (!bytes.empty() && (bytes.front() == '\r' || bytes.front() == '\n')) bytes.remove_prefix(1);
            if (bytes.empty() || bytes.front() < 'A' || bytes.front() > 'Z') return;

            http_exchange::Parser parser;
            http_exchange::limit(parser);
            parser.eager(true);
            bool judged = false;
            httplib::Request req;
            while (!parser.is_done()) {
                boost::system::error_code ec;
                const std::size_t used = parser.put(boost::asio::buffer(bytes.data(), bytes.size()), ec);
                bytes.remove_prefix(used);
                if (ec) return;
                if (parser.is_header_done() && !judged) {
                    judged = true;
                    if (!http_exchange::fromHeader(parser, req)) return;
                    req.remote_addr = address;
                    if (http_exchange::refusalFromHeader(parser) != 0) return;
                    if (http_exchange::expectsContinue(parser)) {
                        httplib::Response refusal;
                        if (!service->precheck(req, refusal)) return;
                    }
                }
                if (used == 0 && !parser.is_done()) {
                    // An empty body ends the request once the header is done; anything else waits.
                    if (bytes.empty()) {
                        boost::system::error_code eof;
                        parser.put_eof(eof);
                        if (eof || !parser.is_done()) return;
                    } else {
                        return;
                    }
                }
            }
            if (!judged) return;
            req.body = std::move(parser.get().body());
            httplib::Response res;
            service->handle(req, res);
            service::takeReplyHold();
            const std::string head =
                http_exchange::replyHead(res, res.body.size(), false, parser.keep_alive());
            if (head.find("\r\n\r\n") == std::string::npos) std::abort();
            if (!parser.keep_alive()) return;
        }
    }
};

Harness& harness() {
    static Harness instance;
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    harness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    Harness& h = harness();
    h.sweepMail();
    const std::string address = "127.0." + std::to_string(data[1] >> 4) + "." + std::to_string(data[1] & 15);
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    if ((data[0] & 1) == 0) {
        h.feed(rest, address);
        return 0;
    }
    // Structured: which endpoint, which credentials, then the body.
    const Endpoint& endpoint = kEndpoints[(data[0] >> 1) % std::size(kEndpoints)];
    const unsigned flags = data[0] >> 5;
    std::string request = std::string(endpoint.method) + " " + endpoint.path + " HTTP/1.1\r\nHost: fuzz\r\n";
    request += "Content-Type: application/json\r\n";
    if (flags & 1) request += "X-Brelt-Email: " + h.email + "\r\nX-Brelt-Token: " + h.token + "\r\n";
    // The account's own session is never logged out, so the collaboration identity stays live.
    if (flags & 2) {
        const bool logout = std::string_view(endpoint.path) == "/api/auth/logout";
        request += "Authorization: Bearer " + (logout ? std::string(64, '0') : h.session) + "\r\n";
    }
    if (flags & 4) request += "Expect: 100-continue\r\n";
    request += "Content-Length: " + std::to_string(rest.size()) + "\r\n\r\n";
    request += rest;
    h.feed(request, address);
    return 0;
}
