/*
 * Works out what a caller may do in a workspace from its row, the caller's member row and the
 * token sent. openWorkspace checks the workspace, the token and a contact's two accounts; openTeam
 * adds active membership, and openTeamOnly also turns contacts away. The TeamAccess they return
 * answers later questions without another query, and the require functions turn a "no" into a 403.
 * Nothing is cached between requests: the loaders read through the connection they are given, and
 * so within its transaction.
 */
#include "core/team_access.h"

#include <algorithm>
#include <array>

#include "core/secrets.h"
#include "core/team_text.h"
#include "service/identity_kdf.h"

namespace service::team {

namespace {

std::string lowered(std::string_view text) {
    // The unsigned char parameter matters, because std::tolower is undefined for negative values
    // other than EOF. " Admin " becomes "admin".
    std::string out = trimmed(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

// Reads by position, so the indexes must follow the order of kMemberColumns, from member_id at 0
// to avatar_seq at 8.
Member readMember(const SqlRow& row) {
    Member member;
    member.id = row.text(0);
    member.email = row.text(1);
    member.name = row.text(2);
    member.role = row.text(3);
    member.status = row.text(4);
    boost::system::error_code ec;
    // With an error code, bad JSON does not throw. Text that is not a JSON object, including the
    // empty text of a NULL, leaves permissions empty, and holds then falls back to the role's
    // defaults.
    auto permissions = boost::json::parse(row.text(5), ec);
    if (!ec && permissions.is_object()) member.permissions = std::move(permissions.as_object());
    member.avatarData = row.text(6);
    auto profile = boost::json::parse(row.text(7), ec);
    if (!ec && profile.is_object()) member.profile = std::move(profile.as_object());
    member.avatarVersion = row.integer(8);
    return member;
}

constexpr std::string_view kMemberColumns =
    "member_id, email_norm, name, role, status, permissions_json, avatar_data, profile_json, avatar_seq";

std::string_view memberColumns() { return kMemberColumns; }

std::string email(std::string_view text) { return identity_kdf::normaliseEmail(text); }

// Tells whether someone takes part at all, not whether they are present, so "offline" and "away"
// count too. A status not listed, such as an empty one, is inactive. Keep the array size equal to
// the number of entries: a spare slot would be an empty view and make an empty status active.
bool activeStatus(std::string_view status) {
    static constexpr std::array<std::string_view, 10> kActive{
        "available", "active", "accepted",       "online",   "offline",
        "away",      "busy",   "do not disturb", "in focus", "in a session"};
    const std::string normal = lowered(status);
    return std::find(kActive.begin(), kActive.end(), normal) != kActive.end();
}

bool administratorRole(std::string_view role) {
    const std::string normal = lowered(role);
    return normal == "admin" || normal == "administrator";
}

std::string normalRole(std::string_view role) {
    const std::string normal = lowered(role);
    if (normal == "admin" || normal == "administrator") return "admin";
    if (normal == "member") return "member";
    return {};
}

// These names are the keys looked up in a member's permissions, so renaming one would orphan the
// flags already stored under it.
const char* rightName(Right right) {
    switch (right) {
        case Right::uploadDocuments:
            return "uploadDocuments";
        case Right::editDocuments:
            return "editDocuments";
        case Right::deleteDocuments:
            return "deleteDocuments";
        case Right::manageFolders:
            return "manageFolders";
        case Right::invitePeople:
            return "invitePeople";
    }
    return "";
}

std::optional<bool> flag(const boost::json::object& permissions, Right right) {
    const auto* value = permissions.if_contains(rightName(right));
    // Only a real JSON boolean counts; 1 or "true" is treated as no flag at all.
    if (!value || !value->is_bool()) return std::nullopt;
    return value->as_bool();
}

bool holds(const boost::json::object& permissions, bool administrator, Right right) {
    // An explicit false beats even the administrator role: {"editDocuments": false} denies editing
    // to an administrator. With no flags, a plain member may upload but not delete.
    if (const auto set = flag(permissions, right)) return *set;
    return right == Right::uploadDocuments || right == Right::manageFolders || administrator;
}

// A deleted workspace is still returned, with its deleted flag set, so the caller has to check for
// it.
std::optional<Workspace> loadWorkspace(SqlConnection& db, const std::string& id) {
    const auto row = db.queryOne(
        "SELECT id, kind, owner_email, owner_token_hash, member_token_hash, name, description, deleted_at, "
        "member_email FROM workspaces WHERE id = ?",
        {id});
    if (!row) return std::nullopt;
    // The values fill the struct in the order of its fields, which is why column 8, member_email,
    // comes before column 7. Any deleted_at that is not NULL marks the workspace as deleted.
    return Workspace{row->text(0), row->text(1), row->text(2), row->text(3),   row->text(4),
                     row->text(5), row->text(6), row->text(8), !row->isNull(7)};
}

// The address is compared as it stands with email_norm, so it must already be in the form email()
// gives.
std::optional<Member> loadMember(SqlConnection& db, const std::string& workspaceId,
                                 const std::string& email) {
    static const std::string sql =
        "SELECT " + std::string(kMemberColumns) + " FROM members WHERE workspace_id = ? AND email_norm = ?";
    const auto row = db.queryOne(sql, {workspaceId, email});
    if (!row) return std::nullopt;
    return readMember(*row);
}

std::vector<Member> loadMembers(SqlConnection& db, const std::string& workspaceId) {
    static const std::string sql =
        "SELECT " + std::string(kMemberColumns) + " FROM members WHERE workspace_id = ? ORDER BY rowid";
    std::vector<Member> members;
    for (const auto& row : db.query(sql, {workspaceId})) members.push_back(readMember(row));
    return members;
}

boost::json::object memberJson(const Member& member, bool withPhoto) {
    // A copy, so that adding the photo leaves the member itself unchanged. The photo travels
    // inside the profile, while its version is sent either way.
    boost::json::object profile = member.profile;
    if (!member.avatarData.empty() && withPhoto) profile["avatarData"] = member.avatarData;
    return {{"id", member.id},
            {"name", member.name},
            {"email", member.email},
            {"role", member.role},
            {"status", member.status},
            {"permissions", member.permissions},
            {"avatarVersion", member.avatarVersion},
            {"profile", std::move(profile)}};
}

bool TeamAccess::active() const { return owner || (member && member->active()); }

bool TeamAccess::manager() const { return owner || (member && member->active() && member->administrator()); }

// An owner passes before any flag is read, so a false flag in the owner's own member row has no
// effect. An inactive member holds nothing, even with flags set to true.
bool TeamAccess::allows(Right right) const {
    if (owner) return true;
    if (!member || !member->active()) return false;
    return holds(member->permissions, member->administrator(), right);
}

TeamAccess openWorkspace(SqlConnection& db, const Caller& caller, const std::string& workspaceId,
                         const std::string& token) {
    team_text::requireReadableId(workspaceId, "team");
    // An empty id skips the query and ends in the same 404 as an unknown one.
    auto workspace = workspaceId.empty() ? std::nullopt : loadWorkspace(db, workspaceId);
    if (!workspace) throw ApiError(404, "That team could not be found.");
    if (workspace->deleted) throw ApiError(404, "This team no longer exists.");
    // The workspace row holds token hashes, so the token is hashed before comparing. An empty
    // token matches neither of them.
    const std::string hash = sha256Hex(token);
    TeamAccess access;
    access.ownerToken = !token.empty() && constantTimeEquals(hash, workspace->ownerTokenHash);
    const bool memberToken = !token.empty() && constantTimeEquals(hash, workspace->memberTokenHash);
    if (!access.ownerToken && !memberToken)
        throw ApiError(403, "This team's access code is not valid. Ask the team owner for a new invitation.");
    // Ownership comes from the e-mail and not from the token: an owner who sends the member token
    // gets owner true and ownerToken false. requireOwner depends on keeping the two apart.
    access.owner = caller.email == workspace->ownerEmail;
    // A contact is private to its two people: whoever else holds its code (a forwarded
    // invitation) is not let in, whichever token they carry.
    if (workspace->contact() && !access.owner && caller.email != workspace->memberEmail)
        throw ApiError(403, "This invitation was sent to another account.");
    // No row is not an error here; openTeam refuses such a caller unless it is the owner. This
    // must come before the move below, which empties the workspace it reads the id from.
    access.member = loadMember(db, workspace->id, caller.email);
    access.workspace = std::move(*workspace);
    return access;
}

TeamAccess openTeam(SqlConnection& db, const Caller& caller, const std::string& workspaceId,
                    const std::string& token) {
    TeamAccess access = openWorkspace(db, caller, workspaceId, token);
    if (!access.active()) throw ApiError(403, "Your membership is not active for this team.");
    return access;
}

TeamAccess openTeamOnly(SqlConnection& db, const Caller& caller, const std::string& workspaceId,
                        const std::string& token) {
    TeamAccess access = openTeam(db, caller, workspaceId, token);
    // This holds for a contact's owner as well, since active() alone would let the owner through.
    if (access.workspace.contact())
        throw ApiError(403, "A private contact conversation cannot be changed this way.");
    return access;
}

void requireManager(const TeamAccess& access, const char* sentence) {
    if (!access.manager()) throw ApiError(403, sentence);
}

void requireOwner(const TeamAccess& access, const char* sentence) {
    // Both are needed: the owner's account with only the member token is refused, and so is
    // another account carrying the owner token.
    if (!access.owner || !access.ownerToken) throw ApiError(403, sentence);
}

void requireActor(const Caller& caller, const std::string& actorEmail, const std::string* actorToken) {
    // Only the named address is normalised here, so caller.email must already be in that form. A
    // null actorToken skips the token check, while an empty one is still compared.
    if (email(actorEmail) != caller.email) throw ApiError(403, "Changes can only be made in your own name.");
    if (actorToken && !constantTimeEquals(*actorToken, caller.token))
        throw ApiError(403, "The personal token does not match this account.");
}

std::string param(const httplib::Request& req, const char* key) { return req.get_param_value(key); }

}  // namespace service::team
