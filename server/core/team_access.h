#pragma once

// Who may do what in a team: the workspace a request names and the token it carries, the
// caller's membership, role and rights. Every team endpoint asks these questions before it
// touches anything; the client asks the same ones only to shape its screens.

#include <boost/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/http_core.h"
#include "core/store.h"

namespace service::team {

// Trimmed and lower-cased, the form every team table keeps and compares.
std::string email(std::string_view text);
// One of the statuses of someone who takes part: "available", "active", "online" …
bool activeStatus(std::string_view status);
// "admin" or "administrator", whatever the status.
bool administratorRole(std::string_view role);
// "admin" for either spelling of administrator, "member" for "member"; empty for anything else.
std::string normalRole(std::string_view role);

enum class Right { uploadDocuments, editDocuments, deleteDocuments, manageFolders, invitePeople };
inline constexpr Right kRights[] = {Right::uploadDocuments, Right::editDocuments, Right::deleteDocuments,
                                    Right::manageFolders, Right::invitePeople};
const char* rightName(Right right);
// A member's own flag for the right, when it has one.
std::optional<bool> flag(const boost::json::object& permissions, Right right);
// The rights a member holds by its flags and its role: a set flag wins; without one, upload and
// folders are everyone's and the other three belong to administrators.
bool holds(const boost::json::object& permissions, bool administrator, Right right);

struct Workspace {
    std::string id;
    std::string kind;  // "team" or "contact"
    std::string ownerEmail;
    std::string ownerTokenHash;
    std::string memberTokenHash;
    std::string name;
    std::string description;
    std::string memberEmail;  // a contact's one invited account; empty for a team
    bool deleted = false;

    bool contact() const { return kind == "contact"; }
};

struct Member {
    std::string id;
    std::string email;
    std::string name;
    std::string role;
    std::string status;
    boost::json::object permissions;
    std::string avatarData;
    boost::json::object profile;     // a contact's public profile, kept as the member sent it
    std::int64_t avatarVersion = 0;  // grows with every change of the photo

    bool active() const { return activeStatus(status); }
    bool administrator() const { return administratorRole(role); }
};

std::optional<Workspace> loadWorkspace(SqlConnection& db, const std::string& id);
std::optional<Member> loadMember(SqlConnection& db, const std::string& workspaceId, const std::string& email);
// In the order they were added.
std::vector<Member> loadMembers(SqlConnection& db, const std::string& workspaceId);
// Every member of the workspace, in the order they were added, read from the member list's
// columns (the SELECT up to its WHERE on the workspace).
std::string_view memberColumns();
Member readMember(const SqlRow& row);
// The member as the member list sends it; without its photo when the reader has it already.
boost::json::object memberJson(const Member& member, bool withPhoto = true);

// What the caller of one request holds in the team it names.
struct TeamAccess {
    Workspace workspace;
    std::optional<Member> member;  // the caller's own entry
    bool owner = false;            // the caller is the team's owner
    bool ownerToken = false;       // the request carries the owner token

    // The owner, or a listed member whose status is active.
    bool active() const;
    // The owner, or an active administrator.
    bool manager() const;
    bool allows(Right right) const;
};

// The live workspace `workspaceId` with a token of it (owner or member token), and the caller's
// place in it. 404 for an unknown or deleted workspace, 403 for a wrong token.
TeamAccess openWorkspace(SqlConnection& db, const Caller& caller, const std::string& workspaceId,
                         const std::string& token);

// The same, and the caller an active member (the owner included); 403 otherwise.
TeamAccess openTeam(SqlConnection& db, const Caller& caller, const std::string& workspaceId,
                    const std::string& token);

// openTeam for the writes only a team has (jobs, schedule, files, people); a contact's private
// workspace is refused with 403.
TeamAccess openTeamOnly(SqlConnection& db, const Caller& caller, const std::string& workspaceId,
                        const std::string& token);

void requireManager(const TeamAccess& access, const char* sentence);
// The owner, holding the owner token.
void requireOwner(const TeamAccess& access, const char* sentence);

// Every identity a body or query names must be the caller's own: `actorEmail` the header
// e-mail, `actorToken` (when given) the header token.
void requireActor(const Caller& caller, const std::string& actorEmail, const std::string* actorToken);

// A value of the query (form or URI-component encoded); empty when absent.
std::string param(const httplib::Request& req, const char* key);

}  // namespace service::team
