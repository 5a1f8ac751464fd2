/*
 * Turns requests into handler calls and every failure into a JSON refusal. The router
 * authenticates a path first, then walks its routes in the order they were added; dispatch runs
 * the handler found, while precheck stops after that search. Helpers and handlers report a refusal
 * by throwing ApiError, which these two entry points catch. The rate limiter keeps one
 * mutex-guarded table of counting windows keyed by digest. Delayed replies travel through
 * thread-local slots, so the code that empties a slot must run on the thread that ran the handler.
 */
#include "core/http_core.h"

#include "core/store.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace service {

// Wall-clock time, which can jump when the system clock is set. The rate limits and reply holds
// here use steady_clock instead, so such a jump does not shift them.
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
    // The object is moved out of the parsed value, so a large body is not copied a second time.
    return std::move(value.as_object());
}

std::string textField(const boost::json::object& object, std::string_view key) {
    const auto* found = object.if_contains(key);
    if (!found || !found->is_string()) return {};
    return std::string(found->as_string());
}

// The blanks are listed by hand, so the result does not depend on the locale. Text of blanks alone
// leaves begin equal to end and gives an empty string.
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

// Counts the bytes that start a character by skipping continuation bytes, whose top two bits are
// 10. "é" is C3 A9: C3 counts, A9 does not, so the length is 1. The text is not validated.
std::size_t utf8Length(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string bearerToken(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    // "Bearer " is seven characters, so a header of seven or fewer has no room for a token. This
    // also keeps the loop below inside the header.
    if (header.size() <= scheme.size()) return {};
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        // The scheme is compared without regard to case: "bearer abc" yields "abc".
        if (std::tolower(static_cast<unsigned char>(header[i])) !=
            std::tolower(static_cast<unsigned char>(scheme[i])))
            return {};
    }
    return trimmed(std::string_view(header).substr(scheme.size()));
}

namespace {
thread_local std::optional<std::chrono::steady_clock::time_point> replyHold;
}  // namespace

void deferReplyUntil(std::chrono::steady_clock::time_point when) { replyHold = when; }

std::optional<std::chrono::steady_clock::time_point> takeReplyHold() {
    auto hold = replyHold;
    // Cleared because worker threads are reused: a hold left behind would delay the reply of an
    // unrelated request handled next on this thread.
    replyHold.reset();
    return hold;
}

namespace {
thread_local std::function<void(ReplySender)> laterReply;
}  // namespace

void replyLater(std::function<void(ReplySender)> start) { laterReply = std::move(start); }

// The exchange empties the slot for certain; a plain move would leave the function in an
// unspecified state, and the next request on this thread could seem to have asked for a later
// reply.
std::function<void(ReplySender)> takeLaterReply() { return std::exchange(laterReply, nullptr); }

bool plausibleEmail(std::string_view email) {
    constexpr std::size_t kMaxEmailBytes = 254;
    if (email.empty() || email.size() > kMaxEmailBytes) return false;
    const auto at = email.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 >= email.size()) return false;
    if (email.find('@', at + 1) != std::string_view::npos) return false;
    // ASCII only: the app lower-cases e-mails with full Unicode rules and the account key
    // with ASCII rules, so an address with other letters could be created but never found
    // again at log-in.
    for (unsigned char c : email) {
        // Refuses control characters, the space and DEL, and everything from 0x80 up. The loop
        // variable is unsigned, so those high bytes compare as large values and not as negative
        // ones.
        if (c <= 0x20 || c >= 0x7F) return false;
    }
    return true;
}

// The secret is drawn once per process and shared by every limiter, so digests mean nothing after
// a restart and must not be stored. The 16 output bytes are split into the two halves of the key.
RateLimiter::Digest RateLimiter::digest(const std::string& key) {
    static const auto secret = [] {
        std::array<unsigned char, crypto_generichash_KEYBYTES> bytes{};
        randombytes_buf(bytes.data(), bytes.size());
        return bytes;
    }();
    unsigned char out[16];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                       secret.data(), secret.size());
    Digest result;
    std::memcpy(&result.high, out, 8);
    std::memcpy(&result.low, out + 8, 8);
    return result;
}

RateLimiter::Window* RateLimiter::live(const Digest& key, std::chrono::steady_clock::time_point now) {
    const auto found = windows_.find(key);
    if (found == windows_.end()) return nullptr;
    // A window is over as soon as its full length has passed. It is fixed at its first event and
    // later events do not extend it.
    if (now - found->second.start >= window_) {
        windows_.erase(found);
        return nullptr;
    }
    return &found->second;
}

// Finds or opens the window of a key, making room first when the table is full. Call it with the
// lock held, and use the reference only while holding it, since a later call may erase the entry.
RateLimiter::Window& RateLimiter::slot(const Digest& key, std::chrono::steady_clock::time_point now) {
    if (Window* window = live(key, now)) return *window;
    if (windows_.size() >= maxKeys_) {
        std::erase_if(windows_, [&](const auto& entry) { return now - entry.second.start >= window_; });
    }
    if (windows_.size() >= maxKeys_) {
        // Every key is live: drop the older half, so this costs its scan once per many inserts.
        std::vector<std::chrono::steady_clock::time_point> starts;
        starts.reserve(windows_.size());
        for (const auto& entry : windows_) starts.push_back(entry.second.start);
        auto middle = starts.begin() + static_cast<std::ptrdiff_t>(starts.size() / 2);
        std::nth_element(starts.begin(), middle, starts.end());
        // The median start is the cut, and windows that share it go too. With starts 1 to 5 the
        // middle index is 2, the cut is 3, and the windows started at 4 and 5 remain.
        const auto cut = *middle;
        std::erase_if(windows_, [&](const auto& entry) { return entry.second.start <= cut; });
    }
    return windows_.emplace(key, Window{now, 0}).first->second;
}

bool RateLimiter::allow(const std::string& key) {
    const Digest id = digest(key);
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    Window& window = slot(id, now);
    // A refused attempt is not counted. With a limit of 3, counts 0, 1 and 2 pass and the fourth
    // attempt is refused until the window ends.
    if (window.count >= limit_) return false;
    ++window.count;
    return true;
}

bool RateLimiter::exhausted(const std::string& key) {
    const Digest id = digest(key);
    std::lock_guard lock(mutex_);
    const Window* window = live(id, std::chrono::steady_clock::now());
    return window && window->count >= limit_;
}

bool RateLimiter::contains(const std::string& key) {
    const Digest id = digest(key);
    std::lock_guard lock(mutex_);
    const Window* window = live(id, std::chrono::steady_clock::now());
    return window && window->count > 0;
}

void RateLimiter::record(const std::string& key) {
    const Digest id = digest(key);
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    // Unlike allow, this counts past the limit, so a later refund may still leave the key
    // exhausted.
    ++slot(id, now).count;
}

void RateLimiter::refund(const std::string& key) {
    const Digest id = digest(key);
    std::lock_guard lock(mutex_);
    // The check for a positive count matters because the count is unsigned: taking one from zero
    // would wrap to a huge number and block the key.
    if (Window* window = live(id, std::chrono::steady_clock::now()); window && window->count > 0)
        --window->count;
}

std::size_t RateLimiter::size() {
    std::lock_guard lock(mutex_);
    // Includes expired windows that no lookup or clean-up has dropped yet.
    return windows_.size();
}

const Caller& RouteContext::requireCaller() const {
    if (!caller) throw ApiError(401, "Sign in again to reconnect Brelt.");
    return *caller;
}

// Nothing locks the route list, and resolve returns references into it, so add every route before
// requests are served.
void ApiRouter::add(const std::string& method, const std::string& pattern, Access access, Handler handler) {
    routes_.push_back(Route{method, std::regex(pattern), access, std::move(handler)});
}

// The same text serves as a pattern for matching and as a literal key for isLarge, so it should
// hold no characters special to regular expressions.
void ApiRouter::addLarge(const std::string& method, const std::string& path, Access access, Handler handler) {
    add(method, path, access, std::move(handler));
    largeRoutes_.insert(method + " " + path);
}

bool ApiRouter::isLarge(const httplib::Request& req) const {
    if (largeRoutes_.empty()) return false;
    return largeRoutes_.contains((req.method == "HEAD" ? std::string("GET") : req.method) + " " + req.path);
}

bool ApiRouter::isPublicPath(const std::string& path) const {
    return std::any_of(publicPrefixes_.begin(), publicPrefixes_.end(),
                       [&](const std::string& prefix) { return path.rfind(prefix, 0) == 0; });
}

const ApiRouter::Route& ApiRouter::resolve(const httplib::Request& req, std::optional<Caller>& caller,
                                           std::smatch& match) const {
    if (req.path.rfind("/api/", 0) != 0)
        throw ApiError(404, "This address is not part of the Brelt service.");
    // Identity depends on the path prefix, not on the route, so an unknown address outside the
    // public prefixes is authenticated before it can be answered 404.
    if (!isPublicPath(req.path)) caller = authenticate_(req);

    bool pathKnown = false;
    // HEAD uses the GET route; leaving out the body is up to the server.
    const std::string method = req.method == "HEAD" ? "GET" : req.method;
    for (const auto& route : routes_) {
        if (!std::regex_match(req.path, match, route.pattern)) continue;
        pathKnown = true;
        // The search goes on, as a later route may take the same path with another method. Only
        // when none does is the answer 405 instead of 404.
        if (route.method != method) continue;
        // Reached when a collaboration route lies under a public prefix, where no caller was
        // established.
        if (route.access == Access::Collaboration && !caller) {
            throw ApiError(401, "Sign in again to reconnect Brelt.");
        }
        return route;
    }
    if (pathKnown) throw ApiError(405, "This Brelt service address does not accept that method.");
    throw ApiError(404, "This Brelt service address does not exist.");
}

void ApiRouter::refuse(const httplib::Request& req, httplib::Response& res, const ApiError& error) const {
    if (error.status() >= 500 && log_) {
        // Logs the path without the query, and falls back to the sentence when the error has no
        // cause.
        log_(req.method + " " + req.path + " answered " + std::to_string(error.status()) + ": " +
             (error.cause().empty() ? error.what() : error.cause()));
    }
    sendError(res, error.status(), error.what());
}

void ApiRouter::dispatch(const httplib::Request& req, httplib::Response& res) {
    try {
        std::optional<Caller> caller;
        std::smatch match;
        const Route& route = resolve(req, caller, match);
        // The context points at locals of this call, so a handler that finishes its work later
        // must copy what it needs from it.
        route.handler(req, res, RouteContext{match, caller ? &*caller : nullptr});
    } catch (const ApiError& error) {
        refuse(req, res, error);
    } catch (const StoreBusy& busy) {
        refuse(req, res, ApiError(503, busy.what()));
    } catch (const std::exception& error) {
        // The cause stays on the server side; the client gets a sentence, never internals.
        refuse(req, res,
               ApiError(500, "The Brelt service could not complete the request. Please try again.",
                        error.what()));
    }
}

// Keeps nothing of what resolve found: dispatch repeats the identity check and the route search
// when the request is handled.
bool ApiRouter::precheck(const httplib::Request& req, httplib::Response& res) {
    try {
        std::optional<Caller> caller;
        std::smatch match;
        resolve(req, caller, match);
        return true;
    } catch (const ApiError& error) {
        refuse(req, res, error);
    } catch (const std::exception& error) {
        refuse(req, res,
               ApiError(500, "The Brelt service could not complete the request. Please try again.",
                        error.what()));
    }
    return false;
}

}  // namespace service
