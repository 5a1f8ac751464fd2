/*
 * Serves the create, update and delete endpoints for a team's own conversations. Each handler
 * checks the form of the request first, then does the rest inside one store write: it opens the
 * team for the caller, looks up the stored row, checks what the caller may do and changes the
 * tables. Refusals are thrown as ApiError, so the empty JSON reply is sent only once the write has
 * returned.
 */
#include "core/team_conversation_module.h"

#include "core/team_access.h"
#include "core/team_conversations.h"
#include "core/team_text.h"

namespace service {

namespace {

using Access = ApiRouter::Access;
using team::TeamAccess;
namespace conversations = team_conversations;

void sendEmpty(httplib::Response& res) { sendJson(res, 200, boost::json::object{}); }

// Shared by create and update. The General id is refused here, after readChannel has checked the
// record, so neither of them can store a row under it.
conversations::Channel channelOf(const boost::json::object& body) {
    const auto* value = body.if_contains("channel");
    if (!value) throw ApiError(400, "The request carries no conversation.");
    auto channel = conversations::readChannel(*value);
    if (channel.id == conversations::kGeneral)
        throw ApiError(400, "The General conversation belongs to the whole team and cannot be changed.");
    return channel;
}

// Judged by the stored row, because the creator named in a request is whatever the client wrote.
// Visibility is checked before this, so the creator of a private conversation must also still be
// among its participants, unless they own the team.
bool mayManage(const TeamAccess& access, const conversations::Channel& stored, const Caller& caller) {
    return access.owner || stored.createdByEmail == caller.email;
}

// A plain insert, so the caller must first see that the id is free: createChannel looks it up and
// updateChannel deletes the old row. The addresses go in as JSON array text, the form that
// loadChannel parses back.
void store(SqlConnection& db, const std::string& workspaceId, const conversations::Channel& channel) {
    boost::json::array emails;
    for (const auto& email : channel.memberEmails) emails.emplace_back(email);
    db.exec(
        "INSERT INTO team_channels(workspace_id, id, name, created_by_email, member_emails_json, is_private) "
        "VALUES(?, ?, ?, ?, ?, ?)",
        {workspaceId, channel.id, channel.name, channel.createdByEmail, boost::json::serialize(emails),
         std::int64_t{channel.isPrivate ? 1 : 0}});
}

}  // namespace

void TeamConversationModule::registerRoutes(ApiRouter& router) {
    // Wraps a member function as a route handler and resolves the caller before the method runs.
    // The handlers keep the module's pointer, so the module must live as long as the router can
    // call them.
    const auto route = [this](auto method) {
        return [this, method](const httplib::Request& req, httplib::Response& res, const RouteContext& ctx) {
            (this->*method)(req, res, ctx.requireCaller());
        };
    };
    router.add("POST", "/api/team-channels", Access::Collaboration,
               route(&TeamConversationModule::createChannel));
    router.add("PATCH", "/api/team-channels", Access::Collaboration,
               route(&TeamConversationModule::updateChannel));
    router.add("DELETE", "/api/team-channels", Access::Collaboration,
               route(&TeamConversationModule::deleteChannel));
}

void TeamConversationModule::createChannel(const httplib::Request& req, httplib::Response& res,
                                           const Caller& caller) {
    const auto body = readJsonObject(req);
    auto channel = channelOf(body);
    // The creator is whoever asks, whatever the record says.
    channel.createdByEmail = caller.email;
    context_.store().write([&](SqlConnection& db) {
        const TeamAccess access =
            team::openTeam(db, caller, textField(body, "workspaceId"), textField(body, "token"));
        // The id comes from the client, so a clash is possible. The lookup is per workspace: the
        // same id in another team does not count.
        if (conversations::loadChannel(db, access.workspace.id, channel.id))
            throw ApiError(409, "A conversation with this id already exists. Try again.");
        conversations::requireEligibleParticipants(db, access, channel);
        store(db, access.workspace.id, channel);
    });
    sendEmpty(res);
}

void TeamConversationModule::updateChannel(const httplib::Request& req, httplib::Response& res,
                                           const Caller& caller) {
    const auto body = readJsonObject(req);
    auto channel = channelOf(body);
    context_.store().write([&](SqlConnection& db) {
        const TeamAccess access =
            team::openTeam(db, caller, textField(body, "workspaceId"), textField(body, "token"));
        const auto stored = conversations::loadChannel(db, access.workspace.id, channel.id);
        // A hidden conversation gets the same 404 as a missing one, so an outsider can't learn
        // that it exists. This must stay ahead of the 403 below, which would give that away.
        if (!stored || !conversations::visibleTo(*stored, access, caller.email))
            throw ApiError(404, "This conversation is no longer available.");
        if (!mayManage(access, *stored, caller))
            throw ApiError(403, "Only the creator or owner can manage this conversation.");
        // The creator is carried over from the stored row. Taking it from the request would let an
        // edit hand the right to manage to someone else.
        channel.createdByEmail = stored->createdByEmail;
        conversations::requireEligibleParticipants(db, access, channel);
        // A changed conversation goes to the end of the list, as it does on the device that changed it.
        db.exec("DELETE FROM team_channels WHERE workspace_id = ? AND id = ?",
                {access.workspace.id, channel.id});
        store(db, access.workspace.id, channel);
    });
    sendEmpty(res);
}

void TeamConversationModule::deleteChannel(const httplib::Request& req, httplib::Response& res,
                                           const Caller& caller) {
    const std::string id = team::param(req, "id");
    team_text::requireReadableId(id, "conversation");
    // The id arrives as a request parameter, not in a record, so channelOf does not run and its
    // General check is repeated here.
    if (id == conversations::kGeneral)
        throw ApiError(400, "The General conversation belongs to the whole team and cannot be deleted.");
    context_.store().write([&](SqlConnection& db) {
        const TeamAccess access =
            team::openTeam(db, caller, team::param(req, "workspaceId"), team::param(req, "token"));
        const auto stored = conversations::loadChannel(db, access.workspace.id, id);
        if (!stored || !conversations::visibleTo(*stored, access, caller.email))
            throw ApiError(404, "This conversation is no longer available.");
        if (!mayManage(access, *stored, caller))
            throw ApiError(403, "Only the creator or owner can delete this conversation.");
        // Messages refer to the conversation by id, and a deleted id can be used again. Left
        // behind, they would turn up in a later conversation with that id.
        db.exec("DELETE FROM team_messages WHERE workspace_id = ? AND channel_id = ?",
                {access.workspace.id, id});
        db.exec("DELETE FROM team_channels WHERE workspace_id = ? AND id = ?", {access.workspace.id, id});
    });
    sendEmpty(res);
}

}  // namespace service
