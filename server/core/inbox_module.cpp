#include "core/inbox_module.h"

#include "core/activity_items.h"
#include "core/secrets.h"
#include "core/team_access.h"
#include "core/team_text.h"
#include "service/identity_kdf.h"

namespace service {

namespace {

const char* const kNotYours = "These activity items belong to another account.";

// The e-mail and personal token a feed request names must be the caller's own: the query and
// the body carry them besides the headers, and a mismatch must never reach another feed.
void requireOwnIdentity(const std::string& email, const std::string& token, const Caller& caller) {
    // A request that names no one is unreadable, not someone else's.
    if (email.empty() || token.empty())
        throw ApiError(400, "The request does not say whose activity items it is for.");
    if (identity_kdf::normaliseEmail(email) != caller.email || !constantTimeEquals(token, caller.token))
        throw ApiError(403, kNotYours);
}

// A text field of the body: absent gives empty, any other type is refused with `sentence`.
std::string textOrRefuse(const boost::json::object& body, std::string_view key, const char* sentence) {
    const auto* value = body.if_contains(key);
    if (!value) return {};
    if (!value->is_string()) throw ApiError(400, sentence);
    return std::string(value->as_string());
}

}  // namespace

void InboxModule::registerRoutes(ApiRouter& router) {
    router.addLarge("GET", "/api/inbox", ApiRouter::Access::Collaboration,
                    list_pages::onListThreads(
                        [this](const httplib::Request& req, httplib::Response& res,
                               const RouteContext& route) { list(req, res, route.requireCaller()); }));
    router.add("PATCH", "/api/inbox", ApiRouter::Access::Collaboration,
               [this](const httplib::Request& req, httplib::Response& res, const RouteContext& route) {
                   markRead(req, res, route.requireCaller());
               });
}

void InboxModule::list(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    requireOwnIdentity(team::param(req, "email"), team::param(req, "token"), caller);
    const auto request = list_pages::readRequest(req, kActivityFeedPage);
    const auto page = context_.store().read(
        [&](SqlConnection& db) { return list_pages::read(db, activityFeedPages(caller.email), request); });
    sendJson(res, 200, boost::json::object{{"items", activityFeedJson(page.rows)}});
    list_pages::writeHeaders(res, page);
}

void InboxModule::markRead(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    const char* const unreadable = "The activity items to mark could not be read.";
    if (trimmed(req.body).empty()) throw ApiError(400, unreadable);
    const auto body = readJsonObject(req);
    requireOwnIdentity(textOrRefuse(body, "email", unreadable), textOrRefuse(body, "token", unreadable),
                       caller);
    const char* const badId = "That activity item id is not in a form Brelt can read.";
    const auto* idValue = body.if_contains("id");
    if (!idValue || !idValue->is_string()) throw ApiError(400, badId);
    const std::string id(idValue->as_string());
    if (id.size() > team_text::kMaxIdBytes || !team_text::plainText(id) || !team_text::validUtf8(id))
        throw ApiError(400, badId);
    // An unknown or already read id is no failure: overlapping acknowledgements repeat ids,
    // and a refusal would hold every later acknowledgement back.
    if (!id.empty())
        context_.store().write([&](SqlConnection& db) { markActivityRead(db, caller.email, id); });
    sendJson(res, 200, boost::json::object{});
}

}  // namespace service
