#pragma once

// What every endpoint group shares: the JSON reply and error forms, body reading, the router
// that puts the collaboration identity check in front of every collaboration path, rate
// limits and small text helpers.

#include <boost/json.hpp>
#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace service {

// A refusal with its status and the one sentence the client shows.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, const std::string& sentence) : std::runtime_error(sentence), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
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

// The credential of "Authorization: Bearer <token>", empty when there is none.
std::string bearerToken(const httplib::Request& req);

// Counts events per key in a sliding window; refuses once `limit` events fall in the window.
class RateLimiter {
public:
    RateLimiter(std::size_t limit, std::chrono::milliseconds window) : limit_(limit), window_(window) {}
    // Records an attempt for `key` and tells whether it is within the limit.
    bool allow(const std::string& key);

private:
    std::size_t limit_;
    std::chrono::milliseconds window_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<std::chrono::steady_clock::time_point>> events_;
    std::size_t sweeps_ = 0;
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

    explicit ApiRouter(Authenticator authenticate) : authenticate_(std::move(authenticate)) {}

    // `pattern` is a regular expression over the whole path.
    void add(const std::string& method, const std::string& pattern, Access access, Handler handler);

    // Paths under these prefixes carry no collaboration identity.
    void addPublicPrefix(std::string prefix) { publicPrefixes_.push_back(std::move(prefix)); }

    void install(httplib::Server& server);

    // Answers one request: the identity check where needed, then its route, or a JSON refusal.
    void dispatch(const httplib::Request& req, httplib::Response& res);

private:
    struct Route {
        std::string method;
        std::regex pattern;
        Access access;
        Handler handler;
    };

    bool isPublicPath(const std::string& path) const;

    Authenticator authenticate_;
    std::vector<Route> routes_;
    std::vector<std::string> publicPrefixes_;
};

}  // namespace service
