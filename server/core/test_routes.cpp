/*
 * Registers handlers under /api/test/ that answer with whatever delay, status, body or stream a
 * client test asks for. Query numbers go through numberParam, which bounds them, and a value that
 * cannot be read ends as an ApiError with status 400. Most handlers keep no state and build the
 * reply from the request alone or from fixed text. The two activity routes work on the context's
 * store instead, so an item posted by one can be read back through the other under the same
 * normalised e-mail.
 */
#include "core/test_routes.h"

#include <algorithm>
#include <memory>

#include "core/activity_items.h"
#include "service/identity_kdf.h"

namespace service {

namespace {

using Access = ApiRouter::Access;

// A missing parameter gives the fallback as it stands. A number outside the range is moved to the
// nearest bound instead of being refused, so with a range of 0 to 120000 the text 999999 gives
// 120000.
long long numberParam(const httplib::Request& req, const char* key, long long fallback, long long low,
                      long long high) {
    if (!req.has_param(key)) return fallback;
    try {
        // stoll throws both for text that does not start with a number and for one too large for
        // long long. Both are caught below and become the same 400.
        return std::clamp(std::stoll(req.get_param_value(key)), low, high);
    } catch (const std::exception&) {
        throw ApiError(400, std::string("The ") + key + " parameter must be a whole number.");
    }
}

// Standard base64 with padding: three bytes become four characters of six bits each. The single
// byte M (77) gives 77 >> 2 = 19, T, then its low two bits shifted up, 16, Q, and two padding
// signs: TQ==.
std::string base64(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups of three, so 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap round to a huge number for inputs
    // shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts matter where char is signed: a byte above 0x7F would otherwise widen to a
        // negative number and set bits belonging to its neighbours.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], alphabet[v & 63]};
    }
    // One or two bytes are left over. The missing ones count as zero bits, and each is shown by
    // one padding sign at the end.
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace

void registerTestRoutes(ApiRouter& router, ServiceContext& context) {
    router.addPublicPrefix("/api/test/");
    // The same three routes are added for each method, so a client's handling can be tested for
    // requests with and without a body.
    for (const char* method : {"GET", "POST", "PATCH", "DELETE"}) {
        // Answers an empty object after `ms` milliseconds (at most two minutes, at once when the
        // service stops), holding no worker meanwhile: for the client's time-outs.
        router.add(method, "/api/test/stall", Access::Public,
                   [](const httplib::Request& req, httplib::Response& res, const RouteContext&) {
                       const auto ms = numberParam(req, "ms", 30000, 0, 120000);
                       // The handler does not sleep: it sets the time of the reply, fills the
                       // reply in and returns.
                       deferReplyUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
                       sendJson(res, 200, boost::json::object{});
                   });
        // Answers status `code` with {"error": error} when `error` is given, {"error": <JSON>}
        // when `errorJson` is given, else an empty object.
        router.add(method, "/api/test/status", Access::Public,
                   [](const httplib::Request& req, httplib::Response& res, const RouteContext&) {
                       // Clamping keeps the status within 200 to 599: code=42 answers 200 and
                       // code=999 answers 599.
                       const auto code = numberParam(req, "code", 500, 200, 599);
                       boost::json::object body;
                       // When both parameters are given, error wins and errorJson is not even
                       // parsed.
                       if (req.has_param("error")) {
                           body["error"] = req.get_param_value("error");
                       } else if (req.has_param("errorJson")) {
                           boost::system::error_code ec;
                           // This overload reports bad JSON through ec instead of throwing, which
                           // lets the handler answer with its own 400 sentence.
                           auto value = boost::json::parse(req.get_param_value("errorJson"), ec);
                           if (ec) throw ApiError(400, "The errorJson parameter must be JSON.");
                           body["error"] = std::move(value);
                       }
                       sendJson(res, static_cast<int>(code), body);
                   });
        // The method, the headers and the body (base64) of the request, for checking what a
        // client sends.
        router.add(method, "/api/test/echo", Access::Public,
                   [](const httplib::Request& req, httplib::Response& res, const RouteContext&) {
                       boost::json::object headers;
                       for (const auto& [name, value] : req.headers) {
                           // The library files the peer's addresses among the headers.
                           if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
                               name == "LOCAL_PORT" || name == "remote_addr" || name == "remote_port" ||
                               name == "local_addr" || name == "local_port") {
                               continue;
                           }
                           // The header name is a constant key of the map, so the lower-casing
                           // works on a copy. Tests can then look a header up without knowing how
                           // the client spelled it.
                           std::string key = name;
                           // tolower is defined only for values of unsigned char and EOF, hence
                           // the parameter type.
                           std::transform(key.begin(), key.end(), key.begin(),
                                          [](unsigned char c) { return std::tolower(c); });
                           // A header sent more than once keeps a single entry, holding the value
                           // visited last.
                           headers[key] = value;
                       }
                       // The body goes out as base64 because its bytes need not be valid UTF-8,
                       // which a JSON string must be. bodyBytes is the length before encoding.
                       sendJson(res, 200,
                                boost::json::object{{"method", req.method},
                                                    {"headers", std::move(headers)},
                                                    {"bodyBase64", base64(req.body)},
                                                    {"bodyBytes", req.body.size()}});
                   });
    }
    // The activity items stored for an e-mail ({items: [...]}), as the inbox will read them: for
    // tests that need an invitation's code or a join request as it was delivered.
    router.add("GET", "/api/test/activity", Access::Public,
               [&context](const httplib::Request& req, httplib::Response& res, const RouteContext&) {
                   // The same normalisation is applied when an item is posted below, so both sides
                   // must keep using it for the lookup to match.
                   const std::string email = identity_kdf::normaliseEmail(req.get_param_value("email"));
                   auto items =
                       context.store().read([&](SqlConnection& db) { return activityItemsFor(db, email); });
                   sendJson(res, 200, boost::json::object{{"items", std::move(items)}});
               });
    // Delivers a fixture item ({recipientEmail, kind, title, body, entityId, payload}): kinds that
    // nothing in the service emits (automation items) and items shaped as a faulty peer would.
    router.add("POST", "/api/test/activity", Access::Public,
               [&context](const httplib::Request& req, httplib::Response& res, const RouteContext&) {
                   const auto body = readJsonObject(req);
                   // if_contains gives a null pointer for a missing key. A missing payload and one
                   // that is not an object both end as an empty object instead of an error.
                   const auto* payload = body.if_contains("payload");
                   // The values are matched by position, so their order must follow that of
                   // ActivityItem.
                   ActivityItem item{
                       identity_kdf::normaliseEmail(textField(body, "recipientEmail")),
                       textField(body, "kind"),
                       textField(body, "title"),
                       textField(body, "body"),
                       textField(body, "entityId"),
                       textField(body, "senderName"),
                       textField(body, "senderEmail"),
                       payload && payload->is_object() ? payload->as_object() : boost::json::object{}};
                   const std::string id =
                       context.store().write([&](SqlConnection& db) { return addActivityItem(db, item); });
                   sendJson(res, 200, boost::json::object{{"id", id}});
               });
    // An error whose body is a web page instead of JSON, for a client that tries to read an error
    // field from it.
    router.add("GET", "/api/test/html404", Access::Public,
               [](const httplib::Request&, httplib::Response& res, const RouteContext&) {
                   res.status = 404;
                   res.set_content("<!doctype html><html><body><h1>Not Found</h1></body></html>",
                                   "text/html");
               });
    // Valid JSON whose top level is an array of mixed types, for callers that expect an object.
    router.add("GET", "/api/test/list", Access::Public,
               [](const httplib::Request&, httplib::Response& res, const RouteContext&) {
                   sendJson(res, 200, boost::json::array{boost::json::object{{"id", 1}}, 2, "three"});
               });
    // Success with a JSON content type but no bytes, which is not a valid JSON text.
    router.add("GET", "/api/test/empty", Access::Public,
               [](const httplib::Request&, httplib::Response& res, const RouteContext&) {
                   res.status = 200;
                   res.set_content("", "application/json");
               });
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is a plain bracket and cannot continue it.
    // The text is set directly, without passing through a JSON value.
    router.add("GET", "/api/test/invalid-utf8", Access::Public,
               [](const httplib::Request&, httplib::Response& res, const RouteContext&) {
                   res.status = 200;
                   res.set_content(std::string("{\"text\":\"\xC3\x28\"}"), "application/json");
               });
    // `bytes` bytes (at most 256 MiB), byte i being i % 251, streamed rather than built in memory.
    router.add(
        "GET", "/api/test/download", Access::Public,
        [](const httplib::Request& req, httplib::Response& res, const RouteContext&) {
            // The upper bound is 256 * 2^20 = 268435456 bytes.
            const auto total = static_cast<std::size_t>(numberParam(req, "bytes", 1024, 0, 256LL << 20));
            const auto status = numberParam(req, "code", 200, 200, 599);
            res.status = static_cast<int>(status);
            // The library calls the provider again with a new offset until total bytes have been
            // written, so one call may write less than the length it is offered.
            res.set_content_provider(total, "application/octet-stream",
                                     [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         const std::size_t chunk = std::min<std::size_t>(length, 64 * 1024);
                                         std::string block(chunk, '\0');
                                         // The pattern follows the offset in the whole download,
                                         // not in the block: byte 65536 is 65536 % 251 = 25, not
                                         // 0. As 251 does not divide the block size, a lost or
                                         // repeated block shows up as a break in the pattern.
                                         for (std::size_t i = 0; i < chunk; ++i)
                                             block[i] = static_cast<char>((offset + i) % 251);
                                         // A failed write returns false, which ends the stream
                                         // when the client has gone.
                                         return sink.write(block.data(), block.size());
                                     });
        });
}

}  // namespace service
