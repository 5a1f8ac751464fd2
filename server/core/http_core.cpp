#include "core/http_core.h"

#include <algorithm>

namespace service {

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void sendJson(httplib::Response& res, int status, const boost::json::value& body) {
    res.status = status;
    // Replies carry session tokens and account data: nothing in between may keep them.
    res.set_header("Cache-Control", "no-store");
    res.set_content(boost::json::serialize(body), "application/json");
}

void sendError(httplib::Response& res, int status, std::string_view sentence) {
    sendJson(res, status, boost::json::object{{"error", sentence}});
}

boost::json::object readJsonObject(const httplib::Request& req) {
    if (req.body.empty()) return {};
    boost::system::error_code ec;
    boost::json::value value = boost::json::parse(req.body, ec);
    if (ec) throw ApiError(400, "The request body is not valid JSON.");
    if (!value.is_object()) throw ApiError(400, "The request body must be a JSON object.");
    return std::move(value.as_object());
}

std::string textField(const boost::json::object& object, std::string_view key) {
    const auto* found = object.if_contains(key);
    if (!found || !found->is_string()) return {};
    return std::string(found->as_string());
}

std::string trimmed(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

std::size_t utf8Length(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string bearerToken(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    if (header.size() <= scheme.size()) return {};
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(header[i])) !=
            std::tolower(static_cast<unsigned char>(scheme[i])))
            return {};
    }
    return trimmed(std::string_view(header).substr(scheme.size()));
}

bool RateLimiter::allow(const std::string& key) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    // Now and then forget keys whose events have all left the window, so the map stays small.
    if (++sweeps_ % 1024 == 0) {
        std::erase_if(events_, [&](const auto& entry) {
            return entry.second.empty() || now - entry.second.back() > window_;
        });
    }
    auto& times = events_[key];
    while (!times.empty() && now - times.front() > window_) times.pop_front();
    if (times.size() >= limit_) return false;
    times.push_back(now);
    return true;
}

const Caller& RouteContext::requireCaller() const {
    if (!caller) throw ApiError(401, "Sign in again to reconnect Brelt.");
    return *caller;
}

void ApiRouter::add(const std::string& method, const std::string& pattern, Access access, Handler handler) {
    routes_.push_back(Route{method, std::regex(pattern), access, std::move(handler)});
}

bool ApiRouter::isPublicPath(const std::string& path) const {
    return std::any_of(publicPrefixes_.begin(), publicPrefixes_.end(),
                       [&](const std::string& prefix) { return path.rfind(prefix, 0) == 0; });
}

void ApiRouter::install(httplib::Server& server) {
    const auto entry = [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); };
    server.Get(".*", entry);
    server.Post(".*", entry);
    server.Put(".*", entry);
    server.Patch(".*", entry);
    server.Delete(".*", entry);
    server.Options(".*", entry);
}

void ApiRouter::dispatch(const httplib::Request& req, httplib::Response& res) {
    try {
        if (req.path.rfind("/api/", 0) != 0)
            throw ApiError(404, "This address is not part of the Brelt service.");
        std::optional<Caller> caller;
        if (!isPublicPath(req.path)) caller = authenticate_(req);

        bool pathKnown = false;
        const std::string method = req.method == "HEAD" ? "GET" : req.method;
        for (const auto& route : routes_) {
            std::smatch match;
            if (!std::regex_match(req.path, match, route.pattern)) continue;
            pathKnown = true;
            if (route.method != method) continue;
            if (route.access == Access::Collaboration && !caller) {
                throw ApiError(401, "Sign in again to reconnect Brelt.");
            }
            route.handler(req, res, RouteContext{match, caller ? &*caller : nullptr});
            return;
        }
        if (pathKnown) throw ApiError(405, "This Brelt service address does not accept that method.");
        throw ApiError(404, "This Brelt service address does not exist.");
    } catch (const ApiError& error) {
        sendError(res, error.status(), error.what());
    } catch (const std::exception&) {
        // The cause stays on the server side; the client gets a sentence, never internals.
        sendError(res, 500, "The Brelt service could not complete the request. Please try again.");
    }
}

}  // namespace service
