#pragma once

// What every endpoint group shares: the JSON reply and error forms, body reading, the router
// that puts the collaboration identity check in front of every collaboration path, rate
// limits and small text helpers.

#include <boost/json.hpp>
#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace service {

// A refusal with its status and the one sentence the client shows. A failure of the service
// itself may carry its cause, which goes to the service log and never to the client.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, const std::string& sentence, std::string cause = {})
        : std::runtime_error(sentence), status_(status), cause_(std::move(cause)) {}
    int status() const { return status_; }
    const std::string& cause() const { return cause_; }

private:
    int status_;
    std::string cause_;
};

// The account behind a collaboration request, established by the identity check.
struct Caller {
    std::int64_t accountId = 0;
    std::string email;  // normalised
    std::string name;
    std::string token;  // the X-Brelt-Token the request carried
};

std::int64_t nowMs();

void sendJson(httplib::Response& res, int status, const boost::json::value& body);
void sendError(httplib::Response& res, int status, std::string_view sentence);

// The request body as a JSON object; an empty body gives an empty object. Anything else
// (not JSON, not valid UTF-8, not an object) is a 400.
boost::json::object readJsonObject(const httplib::Request& req);

// A text member of a JSON object; empty when absent, null or not text.
std::string textField(const boost::json::object& object, std::string_view key);

std::string trimmed(std::string_view text);
std::size_t utf8Length(std::string_view text);

// At most 254 bytes of printable ASCII with one "@" that has text on both sides. Checked before
// an e-mail reaches any table, so a key is never larger than this.
bool plausibleEmail(std::string_view email);

// The credential of "Authorization: Bearer <token>", empty when there is none.
std::string bearerToken(const httplib::Request& req);

// Answers the request being handled on this thread no earlier than `when`, without holding a
// worker meanwhile: for replies whose timing must not tell what they found. A stopping
// service sends held replies at once.
void deferReplyUntil(std::chrono::steady_clock::time_point when);
// The hold the handler asked for, cleared; for the server after each handler.
std::optional<std::chrono::steady_clock::time_point> takeReplyHold();

// Sends the reply of a request answered later; callable once, from any thread. A sender let go
// without a call answers 500, so no request is left without a reply.
using ReplySender = std::function<void(httplib::Response)>;
// Answers the request being handled on this thread later, for a reply that waits on something
// remote: once the handler has returned (its `res` unused) and its request is let go, the server
// calls `start` with the sender and holds no worker, no large-body turn and none of the body
// budget while the reply waits. `start` must return at once (it hands the wait elsewhere).
void replyLater(std::function<void(ReplySender)> start);
// The later reply the handler asked for, cleared; for the server after each handler.
std::function<void(ReplySender)> takeLaterReply();

// Counts events per key in a window that opens with the key's first event; refuses once `limit`
// events fall in it. The table never holds more than `maxKeys` keys: expired keys go first, and
// when every key is live the oldest windows are dropped, so a flood of distinct keys costs a
// bounded amount of memory (and forgets the oldest counts rather than refusing everyone).
class RateLimiter {
public:
    RateLimiter(std::size_t limit, std::chrono::milliseconds window, std::size_t maxKeys = 50000)
        : limit_(limit), window_(window), maxKeys_(maxKeys) {}
    // Records an attempt for `key` and tells whether it is within the limit.
    bool allow(const std::string& key);
    // Whether `key` has used up its window, without recording anything.
    bool exhausted(const std::string& key);
    // Whether `key` has any event in its window.
    bool contains(const std::string& key);
    void record(const std::string& key);
    // Takes back one recorded event (the attempt turned out not to count).
    void refund(const std::string& key);
    std::size_t size();

private:
    struct Window {
        std::chrono::steady_clock::time_point start;
        std::size_t count = 0;
    };
    // Keys are kept as a keyed 128-bit digest: a fixed size whatever was sent, and no one
    // outside can make two keys collide.
    struct Digest {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        bool operator==(const Digest&) const = default;
    };
    struct DigestHash {
        std::size_t operator()(const Digest& digest) const { return digest.low; }
    };
    static Digest digest(const std::string& key);
    // The live window of `key`, or null; drops an expired one. Lock held.
    Window* live(const Digest& key, std::chrono::steady_clock::time_point now);
    Window& slot(const Digest& key, std::chrono::steady_clock::time_point now);

    std::size_t limit_;
    std::chrono::milliseconds window_;
    std::size_t maxKeys_;
    std::mutex mutex_;
    std::unordered_map<Digest, Window, DigestHash> windows_;
};

// What the router found out about a request before its handler runs.
struct RouteContext {
    const std::smatch& match;  // groups of the route's pattern over the path
    const Caller* caller;      // set on collaboration paths

    const Caller& requireCaller() const;
};

class ApiRouter {
public:
    enum class Access { Public, Collaboration };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&, const RouteContext&)>;
    // Establishes the caller of a collaboration path, or throws ApiError.
    using Authenticator = std::function<Caller(const httplib::Request&)>;

    using Logger = std::function<void(const std::string&)>;

    explicit ApiRouter(Authenticator authenticate, Logger log = {})
        : authenticate_(std::move(authenticate)), log_(std::move(log)) {}

    // `pattern` is a regular expression over the whole path.
    void add(const std::string& method, const std::string& pattern, Access access, Handler handler);
    // A route whose replies are large (whole pages of a list), at a literal path: the listener
    // runs its requests on its lower-priority threads from the start.
    void addLarge(const std::string& method, const std::string& path, Access access, Handler handler);
    // Whether the request is for a route added with addLarge, from its method and path alone.
    bool isLarge(const httplib::Request& req) const;

    // Paths under these prefixes carry no collaboration identity.
    void addPublicPrefix(std::string prefix) { publicPrefixes_.push_back(std::move(prefix)); }

    // Answers one request: the identity check where needed, then its route, or a JSON refusal.
    // The cause of every failure of the service itself goes to the log, without the query or
    // the body (they carry tokens).
    void dispatch(const httplib::Request& req, httplib::Response& res);

    // Judges a request from its headers alone (address, method, identity), before its body is
    // read; false with the refusal in `res` when the request would be refused anyway.
    bool precheck(const httplib::Request& req, httplib::Response& res);

private:
    struct Route {
        std::string method;
        std::regex pattern;
        Access access;
        Handler handler;
    };

    bool isPublicPath(const std::string& path) const;
    // The route for the request, after the identity check; throws the refusal otherwise.
    const Route& resolve(const httplib::Request& req, std::optional<Caller>& caller,
                         std::smatch& match) const;
    void refuse(const httplib::Request& req, httplib::Response& res, const ApiError& error) const;

    Authenticator authenticate_;
    Logger log_;
    std::vector<Route> routes_;
    std::vector<std::string> publicPrefixes_;
    std::unordered_set<std::string> largeRoutes_;  // "METHOD /path"
};

}  // namespace service
