// Feeds bytes to brelt-service's request handling as a connection would: parsed with the
// listener's limits, judged from the headers, answered by the routes (one request or several
// pipelined, an upload's body streamed through its multipart reader in pieces), and the reply's
// head written. The first byte picks the mode and the client address; in structured mode the
// input becomes the body of one of the endpoints (account, team, contact, shared job and file
// routes), with or without a signed-in account's session and collaboration identity. A team
// body that is a JSON object gets the team's id and tokens where it names none, and a form
// gets the fields before its file, so the fuzzer reaches past the access checks. Every refusal
// must carry a sentence, and nothing may fail as the service's own fault.

#include <boost/asio/buffer.hpp>
#include <httplib.h>

#include <algorithm>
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

constexpr const char* kTeamId = "team-fuzz";
constexpr const char* kSharedId = "shared-fuzz";
constexpr const char* kBoundary = "fuzzbound";

// What an endpoint's query and body are completed with.
enum class Scope { None, Team, Account, TeamForm, EvidenceForm };

struct Endpoint {
    const char* method;
    const char* path;
    Scope scope = Scope::None;
};

constexpr Endpoint kEndpoints[] = {
    {"POST", "/api/auth/signup"},
    {"POST", "/api/auth/verify-email"},
    {"POST", "/api/auth/resend-code"},
    {"POST", "/api/auth/login"},
    {"POST", "/api/auth/logout"},
    {"GET", "/api/auth/me"},
    {"POST", "/api/network-profile"},
    {"HEAD", "/api/auth/login"},
    {"PATCH", "/api/network-profile"},
    {"GET", "/api/elsewhere?a=1&b=%20+x"},
    {"GET", "/api/team-messages", Scope::Team},
    {"POST", "/api/team-messages", Scope::Team},
    {"GET", "/api/team-jobs", Scope::Team},
    {"POST", "/api/team-jobs", Scope::Team},
    {"DELETE", "/api/team-jobs/job-1", Scope::Team},
    {"GET", "/api/team-channels", Scope::Team},
    {"POST", "/api/team-channels", Scope::Team},
    {"PATCH", "/api/team-channels", Scope::Team},
    {"DELETE", "/api/team-channels", Scope::Team},
    {"GET", "/api/team-schedule", Scope::Team},
    {"POST", "/api/team-schedule", Scope::Team},
    {"DELETE", "/api/team-schedule", Scope::Team},
    {"GET", "/api/team-members", Scope::Team},
    {"POST", "/api/team-members", Scope::Team},
    {"PATCH", "/api/team-members", Scope::Team},
    {"DELETE", "/api/team-members", Scope::Team},
    {"POST", "/api/team-avatar", Scope::Team},
    {"GET", "/api/team-workspaces", Scope::Team},
    {"POST", "/api/team-workspaces", Scope::Team},
    {"PATCH", "/api/team-workspaces", Scope::Team},
    {"GET", "/api/team-files", Scope::Team},
    {"POST", "/api/team-files", Scope::TeamForm},
    {"PATCH", "/api/team-files/file-1", Scope::Team},
    {"DELETE", "/api/team-files/file-1", Scope::Team},
    {"GET", "/api/team-files/file-1/content", Scope::Team},
    {"GET", "/api/network-requests", Scope::Account},
    {"POST", "/api/network-requests", Scope::Account},
    {"PATCH", "/api/network-requests", Scope::Account},
    {"GET", "/api/shared-jobs", Scope::Account},
    {"POST", "/api/shared-jobs", Scope::Account},
    {"PATCH", "/api/shared-jobs", Scope::Account},
    {"POST", "/api/shared-job-files", Scope::EvidenceForm},
    {"GET", "/api/inbox", Scope::Account},
    {"PATCH", "/api/inbox", Scope::Account},
};

struct Harness;
Harness& harness();
void stream(service::HttpServer::BodySink& sink, const httplib::Request& req, httplib::Response& res);
void check(const httplib::Request& req, const httplib::Response& res);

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
        // Limits that would turn most inputs into a 429 or a 507 are out of the way.
        config.messagesPerMinute = config.jobWritesPerMinute = config.uploadsPerMinute = 1u << 30;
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

        // A team the account owns, and a shared job it sent, so their routes are reached whole.
        const httplib::Headers who{{"X-Brelt-Email", email}, {"X-Brelt-Token", token}};
        call("POST", "/api/team-workspaces",
             R"({"id":"team-fuzz","ownerToken":")" + ownerToken + R"(","memberToken":")" + memberToken +
                 R"(","name":"Fuzz team","description":"","ownerEmail":"fuzz@example.com"})",
             who);
        call("POST", "/api/team-members",
             R"({"workspaceId":"team-fuzz","token":")" + ownerToken +
                 R"(","name":"Fuzz","email":"fuzz@example.com"})",
             who);
        service->context().store().write([&](service::SqlConnection& db) {
            db.exec(
                "INSERT INTO shared_jobs(id, sender_email, recipient_email, status, offer_status, job_json, "
                "created_at, updated_at) VALUES(?, ?, 'other@example.com', 'active', 'pending', '{}', 0, 0)",
                {std::string(kSharedId), email});
        });
    }

    std::string ownerToken = std::string(48, 'a');
    std::string memberToken = std::string(48, 'b');

    static std::string encoded(const std::string& value) {
        return httplib::detail::encode_query_param(value);
    }

    // The query that names the caller's team or account on every route of the scope.
    std::string query(Scope scope) const {
        if (scope == Scope::Team)
            return std::string("?workspaceId=") + kTeamId + "&token=" + ownerToken +
                   "&actorEmail=" + encoded(email) + "&actorToken=" + token + "&email=" + encoded(email) +
                   "&id=x&limit=3";
        if (scope == Scope::Account) return "?email=" + encoded(email) + "&token=" + token + "&limit=3";
        return {};
    }

    // A JSON object body gets what names the team and the caller where it has none.
    std::string completed(Scope scope, std::string_view body) const {
        if (scope != Scope::Team && scope != Scope::Account) return std::string(body);
        boost::system::error_code ec;
        auto value = boost::json::parse(body, ec);
        if (ec || !value.is_object()) return std::string(body);
        auto& object = value.as_object();
        const auto fill = [&](const char* key, const std::string& text) {
            if (!object.contains(key)) object[key] = text;
        };
        if (scope == Scope::Team) {
            fill("workspaceId", kTeamId);
            fill("token", ownerToken);
            fill("actorToken", token);
            fill("actorEmail", email);
            fill("authorEmail", email);
        } else {
            fill("token", token);
            fill("email", email);
            fill("senderEmail", email);
            fill("senderToken", token);
        }
        return boost::json::serialize(value);
    }

    // The fields the app sends before an upload's file.
    std::string formFields(Scope scope) const {
        const auto field = [](const std::string& name, const std::string& value) {
            return std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                   "\"\r\n\r\n" + value + "\r\n";
        };
        if (scope == Scope::TeamForm)
            return field("workspaceId", kTeamId) + field("token", ownerToken) +
                   field("uploadedByEmail", email) + field("actorEmail", email) + field("actorToken", token);
        return field("jobId", kSharedId) + field("token", token) + field("fieldKey", "photo");
    }

    // Stored uploads and messages pile up over a long run; they are cleared now and then.
    void sweepStore() {
        if (runs % 4096 != 0) return;
        service->context().store().write([](service::SqlConnection& db) {
            for (const char* table :
                 {"team_files", "shared_job_files", "team_messages", "team_jobs", "inbox_items"})
                db.exec(std::string("DELETE FROM ") + table);
        });
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "service" / "team-files", ec))
            std::filesystem::remove(entry.path(), ec);
    }

    ~Harness() {
        service.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::string call(const std::string& method, const std::string& path, const std::string& body,
                     const httplib::Headers& headers = {}) {
        httplib::Request req;
        req.method = method;
        req.path = path;
        req.body = body;
        req.headers = headers;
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
            if (auto sink = service->openStream(req)) {
                stream(*sink, req, res);
            } else {
                service->handle(req, res);
                service::takeReplyHold();
            }
            check(req, res);
            const std::string head =
                http_exchange::replyHead(res, res.body.size(), false, parser.keep_alive());
            if (head.find("\r\n\r\n") == std::string::npos) std::abort();
            if (!parser.keep_alive()) return;
        }
    }
};

// The listener's way with a streamed body: judged from the header, fed in pieces (cut where the
// body's own bytes say), finished once all of it was taken.
void stream(service::HttpServer::BodySink& sink, const httplib::Request& req, httplib::Response& res) {
    if (!harness().service->precheck(req, res)) return;
    if (!sink.admit(req, res)) return;
    std::string_view body = req.body;
    const std::size_t piece = body.empty() ? 1 : 1 + static_cast<unsigned char>(body.back()) % 64;
    while (!body.empty()) {
        const std::size_t take = std::min(piece, body.size());
        if (!sink.write(body.data(), take, res)) return;
        body.remove_prefix(take);
    }
    try {
        sink.finish(req, res);
    } catch (const std::exception&) {
        http_exchange::serverRefusal(res, 500);
    }
}

// Every answer is a status a client knows; a refusal says why; none is the service's own fault.
void check(const httplib::Request& req, const httplib::Response& res) {
    if (res.status < 100 || res.status > 599) std::abort();
    if (res.status >= 500 && res.status != 503 && res.status != 507) std::abort();
    if (res.status >= 400 && req.method != "HEAD" && res.body.find("\"error\"") == std::string::npos)
        std::abort();
}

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
    h.sweepStore();
    const std::string address = "127.0." + std::to_string(data[1] >> 4) + "." + std::to_string(data[1] & 15);
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    if ((data[0] & 1) == 0) {
        h.feed(rest, address);
        return 0;
    }
    // Structured: which endpoint, which credentials, then the body.
    const Endpoint& endpoint = kEndpoints[(data[0] >> 1) % std::size(kEndpoints)];
    const unsigned flags = data[0] >> 5;
    const bool form = endpoint.scope == Scope::TeamForm || endpoint.scope == Scope::EvidenceForm;
    std::string request = std::string(endpoint.method) + " " + endpoint.path + h.query(endpoint.scope) +
                          " HTTP/1.1\r\nHost: fuzz\r\n";
    request += form ? std::string("Content-Type: multipart/form-data; boundary=") + kBoundary + "\r\n"
                    : std::string("Content-Type: application/json\r\n");
    if (flags & 1) request += "X-Brelt-Email: " + h.email + "\r\nX-Brelt-Token: " + h.token + "\r\n";
    // The account's own session is never logged out, so the collaboration identity stays live.
    if (flags & 2) {
        const bool logout = std::string_view(endpoint.path) == "/api/auth/logout";
        request += "Authorization: Bearer " + (logout ? std::string(64, '0') : h.session) + "\r\n";
    }
    if (flags & 4) request += "Expect: 100-continue\r\n";
    const std::string body =
        form ? h.formFields(endpoint.scope) + std::string(rest) : h.completed(endpoint.scope, rest);
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    request += body;
    h.feed(request, address);
    return 0;
}
