/*
 * Serves /api/network-requests: asking to join a team, answering and reading requests, while
 * creating, answering and listing those of kind "contact" goes to contacts_. For a team, create
 * stores a pending row with the hash of a token the sender chose, and adds an activity item for
 * the owner. The owner reads pending rows through list and settles one through answer, where
 * accepting puts the team's invitation code in the row. The sender collects that code by polling
 * list with the request id and the same token. Accepting a team request writes no membership here;
 * it only hands over the code.
 */
#include "core/network_request_module.h"

#include "core/activity_items.h"
#include "core/secrets.h"
#include "core/team_access.h"
#include "core/team_codes.h"
#include "core/team_text.h"

namespace service {

namespace {

using Access = ApiRouter::Access;

constexpr std::size_t kMaxRequestMessageUnits = 4000;
// Requests of either kind expire unanswered after this long.
constexpr std::int64_t kRequestLifetimeMs = 30LL * 24 * 60 * 60 * 1000;

const char* const kOwnerOnly = "Only the team owner can answer this request.";

// Columns are read by position, so the SELECT in list must keep exactly this order.
boost::json::object requestJson(const SqlRow& row) {
    // id, kind, status, team_id, sender_name, sender_email, message, created_at
    return {{"id", row.text(0)},      {"kind", row.text(1)},        {"status", row.text(2)},
            {"teamId", row.text(3)},  {"senderName", row.text(4)},  {"senderEmail", row.text(5)},
            {"message", row.text(6)}, {"createdAt", row.integer(7)}};
}

}  // namespace

void NetworkRequestModule::registerRoutes(ApiRouter& router) {
    const auto route = [this](auto method) {
        // Wraps a member function as a route handler and passes it the caller from the context.
        // The handler keeps this, so the module must outlive the router's use of its routes.
        return [this, method](const httplib::Request& req, httplib::Response& res, const RouteContext& ctx) {
            (this->*method)(req, res, ctx.requireCaller());
        };
    };
    router.add("POST", "/api/network-requests", Access::Collaboration, route(&NetworkRequestModule::create));
    router.add("PATCH", "/api/network-requests", Access::Collaboration, route(&NetworkRequestModule::answer));
    router.add("GET", "/api/network-requests", Access::Collaboration, route(&NetworkRequestModule::list));
}

void NetworkRequestModule::create(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    const auto body = readJsonObject(req);
    // Contact requests leave here with the raw body; none of the checks below run for them.
    if (textField(body, "kind") == "contact") return sendJson(res, 200, contacts_.create(body, caller));
    if (textField(body, "kind") != "team") throw ApiError(400, "That kind of request is not known.");
    // The sender is whoever makes the request.
    team::requireActor(caller, textField(body, "senderEmail"), nullptr);
    const std::string senderToken = textField(body, "senderToken");
    // The sender picks this token and must keep it: only its hash is stored, and the poll in list
    // compares against that hash. The length is counted in bytes.
    if (senderToken.size() < 32 || senderToken.size() > 128)
        throw ApiError(400, "The request token is not in the expected form.");
    std::string senderName = trimmed(textField(body, "senderName"));
    if (team_text::utf16Length(senderName) > team_text::kMaxNameUnits)
        throw ApiError(400, "Use a display name of at most 200 characters.");
    team_text::requireReadableName(senderName, "display name");
    // A blank name falls back to the caller's own, so the owner's notice has a name to show when
    // the caller has one.
    if (senderName.empty()) senderName = caller.name;
    const std::string message = trimmed(textField(body, "message"));
    if (team_text::utf16Length(message) > kMaxRequestMessageUnits)
        throw ApiError(400, "Keep the request message to 1,000 characters or fewer.");
    const std::string teamId = textField(body, "teamId");
    team_text::requireReadableId(teamId, "team");

    const auto reply = context_.store().write([&](SqlConnection& db) {
        const auto workspace = teamId.empty() ? std::nullopt : team::loadWorkspace(db, teamId);
        // An empty id, an unknown team, a deleted one and a workspace of another kind all give the
        // same 404.
        if (!workspace || workspace->deleted || workspace->kind != "team")
            throw ApiError(404, "That team could not be found.");
        const auto member = team::loadMember(db, workspace->id, caller.email);
        // The owner is tested by address, apart from the member row. A member row that is no
        // longer active does not stop someone from asking again.
        if (caller.email == workspace->ownerEmail || (member && member->active()))
            throw ApiError(409, "You are already a member of this team.");
        const auto now = context_.now();
        // One pending request per person and team: asking again renews it.
        std::string id;
        std::int64_t createdAt = now;
        if (const auto pending = db.queryOne("SELECT id, created_at FROM network_requests WHERE team_id = ? "
                                             "AND sender_email = ? AND status = "
                                             "'pending' AND created_at > ?",
                                             {workspace->id, caller.email, now - kRequestLifetimeMs})) {
            id = pending->text(0);
            // The first asking time is kept, so renewing does not extend the lifetime: asked on
            // day 0 and again on day 20, the request still expires on day 30. Once it has expired
            // the query finds nothing and a new row with a new id is added.
            createdAt = pending->integer(1);
            // The new token's hash replaces the old one, so after a renewal only the latest token
            // opens the request in the sender's poll.
            db.exec(
                "UPDATE network_requests SET sender_name = ?, sender_token_hash = ?, message = ? WHERE id = "
                "?",
                {senderName, sha256Hex(senderToken), message, id});
        } else {
            id = "request-" + randomHex(12);
            db.exec(
                "INSERT INTO network_requests(id, kind, team_id, sender_email, sender_name, "
                "sender_token_hash, "
                "message, status, created_at) VALUES(?, 'team', ?, ?, ?, ?, ?, 'pending', ?)",
                {id, workspace->id, caller.email, senderName, sha256Hex(senderToken), message, now});
        }
        // The id stays the same on renewal, so an unread item from the earlier asking is cleared
        // before the new one is added. In the opposite order the clearing could take the new item
        // too.
        removeUnreadActivity(db, workspace->ownerEmail, "team_join_request", id);
        addActivityItem(db, ActivityItem{workspace->ownerEmail,
                                         "team_join_request",
                                         senderName + " asked to join " + workspace->name,
                                         message,
                                         id,
                                         senderName,
                                         caller.email,
                                         {{"requestId", id},
                                          {"teamId", workspace->id},
                                          {"teamName", workspace->name},
                                          {"senderName", senderName},
                                          {"senderEmail", caller.email}}});
        return boost::json::object{{"id", id},
                                   {"kind", "team"},
                                   {"teamId", workspace->id},
                                   {"status", "pending"},
                                   {"targetName", workspace->name},
                                   {"createdAt", createdAt}};
    });
    sendJson(res, 200, reply);
}

void NetworkRequestModule::answer(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    const auto body = readJsonObject(req);
    const std::string id = textField(body, "id");
    team_text::requireReadableId(id, "request");
    const std::string status = textField(body, "status");
    const std::string payload = trimmed(textField(body, "responsePayload"));
    if (status != "accepted" && status != "declined")
        throw ApiError(400, "Answer the request with accept or decline.");

    context_.store().write([&](SqlConnection& db) {
        const auto request = db.queryOne(
            "SELECT id, kind, team_id, status, target_email, created_at FROM network_requests WHERE id = ?",
            {id});
        if (id.empty() || !request) throw ApiError(404, "That request could not be found.");
        // The row is handed over whole, which is why the SELECT has target_email and created_at
        // although the team path never reads them. Returning here skips the owner check and the
        // update below.
        if (request->text(1) == "contact") return contacts_.answer(db, *request, body, caller);
        const auto workspace = team::loadWorkspace(db, request->text(2));
        if (!workspace || workspace->deleted) throw ApiError(404, "That team could not be found.");
        // Both are needed: the caller's address must be the owner's, and the token in the body
        // must hash to the stored owner token.
        if (caller.email != workspace->ownerEmail ||
            !constantTimeEquals(sha256Hex(textField(body, "token")), workspace->ownerTokenHash))
            throw ApiError(403, kOwnerOnly);
        // Tested after the owner check, so anyone else gets the 403 whether or not the request was
        // answered.
        if (request->text(3) != "pending") throw ApiError(409, "This request was already answered.");
        if (status == "accepted") {
            // The sender joins with what the answer carries: it must be this team's invitation.
            const auto decoded = team_codes::decode(payload, team_codes::kInvitationPrefix);
            const auto* codeId = decoded ? decoded->if_contains("id") : nullptr;
            const auto* codeToken = decoded ? decoded->if_contains("token") : nullptr;
            // The order matters: presence and type are tested before as_string reads a value. A
            // code for another team fails on the id, and one with the right id but a different
            // token fails on the hash, so the sender is never handed a code that does not match
            // this team.
            if (!codeId || !codeId->is_string() || codeId->as_string() != workspace->id || !codeToken ||
                !codeToken->is_string() ||
                !constantTimeEquals(sha256Hex(std::string(codeToken->as_string())),
                                    workspace->memberTokenHash))
                throw ApiError(400, "The answer must carry this team's invitation code.");
        }
        // A payload sent along with "declined" is dropped, so only an accepted team request stores
        // a code for the sender to collect.
        db.exec("UPDATE network_requests SET status = ?, response_payload = ?, answered_at = ? WHERE id = ?",
                {status, status == "accepted" ? payload : std::string(), context_.now(), id});
    });
    sendJson(res, 200, boost::json::object{});
}

void NetworkRequestModule::list(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    const std::string token = team::param(req, "token");
    const auto now = context_.now();
    // A request id takes precedence over kind, and the lookup does not filter on kind, so contact
    // requests are polled here as well.
    if (req.has_param("requestId")) {
        team_text::requireReadableId(team::param(req, "requestId"), "request");
        // The sender's poll. A request this token does not open reads as expired, so a dead
        // entry leaves the sender's list instead of being asked about forever.
        const auto reply = context_.store().read([&](SqlConnection& db) {
            const auto row = db.queryOne(
                "SELECT id, kind, status, response_payload, message, created_at, sender_email, "
                "sender_token_hash "
                "FROM network_requests WHERE id = ?",
                {team::param(req, "requestId")});
            // A missing row, another person's request and a wrong token give the same reply, so
            // the caller cannot tell them apart.
            if (!row || row->text(6) != caller.email || !constantTimeEquals(sha256Hex(token), row->text(7)))
                return boost::json::object{{"status", "expired"}};
            std::string status = row->text(2);
            // Expiry is worked out on reading and the stored status stays "pending". A request
            // exactly 30 days old is expired here, which agrees with the strict "created_at >" in
            // create and in the owner's list below.
            if (status == "pending" && row->integer(5) <= now - kRequestLifetimeMs) status = "expired";
            return boost::json::object{{"id", row->text(0)},      {"kind", row->text(1)},
                                       {"status", status},        {"responsePayload", row->text(3)},
                                       {"message", row->text(4)}, {"createdAt", row->integer(5)}};
        });
        return sendJson(res, 200, boost::json::object{{"request", reply}});
    }
    if (team::param(req, "kind") == "contact") {
        auto requests = contacts_.pending(team::param(req, "targetCode"), token, caller);
        return sendJson(res, 200, boost::json::object{{"requests", std::move(requests)}});
    }
    if (team::param(req, "kind") != "team") throw ApiError(400, "That kind of request is not known.");
    boost::json::array requests;
    context_.store().read([&](SqlConnection& db) {
        const auto access = team::openTeam(db, caller, team::param(req, "teamId"), token);
        // Opening the team is not enough to see who asked to join: the list is for the owner, and
        // this check must come before the query.
        team::requireOwner(access, kOwnerOnly);
        // Oldest first; expired requests are filtered out by age because their rows still say
        // "pending".
        for (const auto& row :
             db.query("SELECT id, kind, status, team_id, sender_name, sender_email, message, created_at FROM "
                      "network_requests WHERE team_id = ? AND status = 'pending' AND created_at > ? ORDER BY "
                      "created_at",
                      {access.workspace.id, now - kRequestLifetimeMs}))
            requests.push_back(requestJson(row));
    });
    sendJson(res, 200, boost::json::object{{"requests", std::move(requests)}});
}

}  // namespace service
