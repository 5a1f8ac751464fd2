/*
 * Serves the HTTP routes that create, rename, read and delete a workspace and that invite, join,
 * edit, list and remove its members. A workspace is either a team or a contact between two people,
 * and the handlers branch on that kind. Handlers check the plain form of a request first, then
 * open the workspace inside a store read or write, so that the access checks and the change they
 * guard see the same data. The order of calls is registration, then the owner's own join with the
 * owner token, then invitations, which a person turns into membership by joining with the member
 * token. Deletion has two stages: the workspace is marked deleted and its small records go in one
 * write, then the bulky contents go in slices, a job the constructor resumes for workspaces still
 * holding leftovers.
 */
#include "core/team_workspace_module.h"

#include "core/activity_items.h"
#include "core/list_pages.h"
#include "core/secrets.h"
#include "core/team_access.h"
#include "core/team_blobs.h"
#include "core/team_codes.h"
#include "core/team_text.h"

namespace service {

namespace {

using Access = ApiRouter::Access;
using team::TeamAccess;

// Applies to the length of the avatarData text as it was sent, 262144 bytes, not to a decoded
// picture.
constexpr std::size_t kMaxAvatarBytes = 256 * 1024;
constexpr std::size_t kMaxProfileBytes = 16 * 1024;

const char* const kAlreadyOnTeam =
    "This person is already on the team. Use Manage access to change their permissions.";
const char* const kNotInvited =
    "Only an invited person can join this team. Ask the team owner for an invitation.";
const char* const kAccessEdit =
    "Only the owner can manage administrators. Administrators can manage members, not themselves or the "
    "owner.";

bool isToken(const std::string& token) {
    // Exactly 48 lowercase hex digits, which is 24 bytes written out. Uppercase digits are
    // refused, so a token has one spelling and therefore one hash.
    return token.size() == 48 && token.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Returns the trimmed name or throws a 400. A null missing message makes the name optional, and an
// empty string then comes back for the caller to handle. Length is counted in UTF-16 units, so an
// emoji outside the basic plane counts as two.
std::string requireName(const std::string& raw, const char* missing, const char* tooLong, const char* what) {
    std::string name = trimmed(raw);
    if (name.empty() && missing) throw ApiError(400, missing);
    team_text::requireReadableName(name, what);
    if (team_text::utf16Length(name) > team_text::kMaxNameUnits) throw ApiError(400, tooLong);
    return name;
}

std::string teamName(const boost::json::object& body) {
    return requireName(textField(body, "name"), "Give the team a name.",
                       "Use a team name of at most 200 characters.", "team name");
}

// A name of blanks alone trims to nothing and gives the fallback. Only the name that was sent goes
// through the checks; the fallback is returned as it stands.
std::string displayName(const std::string& raw, const std::string& fallback) {
    std::string name =
        requireName(raw, nullptr, "Use a display name of at most 200 characters.", "display name");
    return name.empty() ? fallback : name;
}

const char* const kTooManyInvitations =
    "You have sent too many team invitations. Please wait an hour and try again.";
const char* const kTooManyTeams = "You have created too many teams. Please wait an hour and try again.";

void sendEmpty(httplib::Response& res) { sendJson(res, 200, boost::json::object{}); }

// The owner may have no member row yet, because registering a team does not create one, so a fixed
// label stands in for a missing or empty name.
std::string ownerName(SqlConnection& db, const team::Workspace& workspace) {
    const auto owner = team::loadMember(db, workspace.id, workspace.ownerEmail);
    return owner && !owner->name.empty() ? owner->name : "Team owner";
}

// A contact's public profile as its person sent it: an object of at most 16 KB, stored as it
// is; none when the request carries none.
std::optional<std::string> readProfile(const boost::json::object& body) {
    const auto* value = body.if_contains("profile");
    // An absent profile and a null one mean the same: no profile was sent. saveContactRecord then
    // keeps the stored one, whereas an empty object replaces it.
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_object()) throw ApiError(400, "The contact profile must be a set of details.");
    std::string json = boost::json::serialize(*value);
    // The size is taken from the re-serialized text, which is what gets stored, so whitespace
    // between the values of the request does not count. 16384 bytes still pass and 16385 are
    // refused.
    if (json.size() > kMaxProfileBytes) throw ApiError(413, "The contact profile is limited to 16 KB.");
    return json;
}

// The permission flags a request sets: only the five rights, each a boolean.
boost::json::object readPermissions(const boost::json::value& value) {
    if (!value.is_object()) throw ApiError(400, "The permissions must be a set of rights.");
    boost::json::object flags;
    for (const auto& [key, flag] : value.as_object()) {
        // One unknown key or one value that is not a boolean refuses the whole request, so a
        // misspelled right is reported instead of being silently dropped.
        bool known = false;
        for (const auto right : team::kRights) known = known || key == team::rightName(right);
        if (!known || !flag.is_bool()) throw ApiError(400, "The permissions must be a set of rights.");
        flags[key] = flag.as_bool();
    }
    // Holds just the keys that were sent. updateMember stores this object in place of the old one
    // without merging, so a client has to send every flag it wants to keep.
    return flags;
}

}  // namespace

// Finishes deletions that were cut short. A workspace marked deleted that still has rows in one of
// the five content tables was interrupted between the two stages, and its id is picked up here. A
// new content table has to be added both to this query and to the list in eraseDeletedContents.
TeamWorkspaceModule::TeamWorkspaceModule(ServiceContext& context) : context_(context) {
    const auto unfinished = context_.store().read([](SqlConnection& db) {
        std::vector<std::string> ids;
        for (const auto& row :
             db.query("SELECT id FROM workspaces w WHERE deleted_at IS NOT NULL AND ("
                      "EXISTS(SELECT 1 FROM team_messages m WHERE m.workspace_id = w.id) OR "
                      "EXISTS(SELECT 1 FROM team_files f WHERE f.workspace_id = w.id) OR "
                      "EXISTS(SELECT 1 FROM team_jobs j WHERE j.workspace_id = w.id) OR "
                      "EXISTS(SELECT 1 FROM team_channels c WHERE c.workspace_id = w.id) OR "
                      "EXISTS(SELECT 1 FROM team_sessions s WHERE s.workspace_id = w.id))"))
            ids.push_back(row.text(0));
        return ids;
    });
    // Runs after the read has returned its list of ids, because each call opens writes of its own.
    for (const auto& id : unfinished) eraseDeletedContents(context_.store(), context_.config().dataDir, id);
}

void TeamWorkspaceModule::registerRoutes(ApiRouter& router) {
    // Turns a member function into a route handler and supplies the caller through requireCaller.
    // The handlers capture this, so the module must outlive the router's use of them.
    const auto route = [this](auto method) {
        return [this, method](const httplib::Request& req, httplib::Response& res, const RouteContext& ctx) {
            (this->*method)(req, res, ctx.requireCaller());
        };
    };
    router.add("POST", "/api/team-workspaces", Access::Collaboration,
               route(&TeamWorkspaceModule::registerWorkspace));
    router.add("PATCH", "/api/team-workspaces", Access::Collaboration,
               route(&TeamWorkspaceModule::updateWorkspace));
    router.add("DELETE", "/api/team-workspaces", Access::Collaboration,
               route(&TeamWorkspaceModule::deleteWorkspace));
    router.add("GET", "/api/team-workspaces", Access::Collaboration,
               route(&TeamWorkspaceModule::readWorkspace));
    router.add("POST", "/api/team-members", Access::Collaboration, route(&TeamWorkspaceModule::addMember));
    router.add("PATCH", "/api/team-members", Access::Collaboration,
               route(&TeamWorkspaceModule::updateMember));
    router.addLarge("GET", "/api/team-members", Access::Collaboration,
                    list_pages::onListThreads(route(&TeamWorkspaceModule::listMembers)));
    router.add("DELETE", "/api/team-members", Access::Collaboration,
               route(&TeamWorkspaceModule::removeMember));
    router.add("POST", "/api/team-avatar", Access::Collaboration, route(&TeamWorkspaceModule::setAvatar));
}

// Registers a team, or a contact when memberEmail is filled in. It writes only the workspace row;
// the owner's member row comes from a later addMember call with the owner token.
void TeamWorkspaceModule::registerWorkspace(const httplib::Request& req, httplib::Response& res,
                                            const Caller& caller) {
    const auto body = readJsonObject(req);
    const std::string id = textField(body, "id");
    const std::string ownerToken = textField(body, "ownerToken");
    const std::string memberToken = textField(body, "memberToken");
    const std::string name = teamName(body);
    const std::string description = textField(body, "description");
    const std::string memberEmail = team::email(textField(body, "memberEmail"));

    if (id.empty() || id.size() > team_text::kMaxIdBytes || !team_text::plainText(id))
        throw ApiError(400, "The team id is not in the expected form.");
    // The two tokens must differ because the token presented later tells the owner's side from the
    // member's. With equal tokens an invitation would hand out the owner's token as well.
    if (!isToken(ownerToken) || !isToken(memberToken) || ownerToken == memberToken)
        throw ApiError(400, "The team tokens are not in the expected form.");
    if (team::email(textField(body, "ownerEmail")) != caller.email)
        throw ApiError(403, "A team can only be registered by its owner.");
    // Only a contact names a second person, and that person cannot be the owner, since
    // saveContactRecord tells the two sides apart by account.
    if (!memberEmail.empty() && (!plausibleEmail(memberEmail) || memberEmail == caller.email))
        throw ApiError(400, "Enter a name and valid email address.");

    // Only the hashes are stored. Later checks hash the token they are given and compare the
    // results, so a lost token cannot be read back from the database.
    const std::string ownerHash = sha256Hex(ownerToken);
    const std::string memberHash = sha256Hex(memberToken);
    context_.store().write([&](SqlConnection& db) {
        if (const auto existing = team::loadWorkspace(db, id)) {
            // The owner's retry of the same registration is harmless; anything else is a clash.
            if (!existing->deleted && existing->ownerEmail == caller.email &&
                constantTimeEquals(existing->ownerTokenHash, ownerHash) &&
                constantTimeEquals(existing->memberTokenHash, memberHash))
                return;
            // This also covers a workspace that was deleted: its row stays behind as a marker, so
            // its id is never free for a new registration.
            throw ApiError(409, "That team id is already in use.");
        }
        // Only a new team counts, and only once nothing else refused it.
        if (memberEmail.empty() && !context_.teamCreationRate().allow(caller.email))
            throw ApiError(429, kTooManyTeams);
        const auto now = nowMs();
        // The kind follows from memberEmail alone: empty gives a team with a NULL member_email, an
        // address gives a contact. Both timestamps take the same value, so a fresh row has equal
        // created_at and updated_at.
        db.exec(
            "INSERT INTO workspaces(id, kind, owner_email, owner_token_hash, member_token_hash, name, "
            "description, member_email, created_at, updated_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id, memberEmail.empty() ? "team" : "contact", caller.email, ownerHash, memberHash, name,
             description, memberEmail.empty() ? SqlValue(nullptr) : SqlValue(memberEmail), now, now});
    });
    sendEmpty(res);
}

void TeamWorkspaceModule::updateWorkspace(const httplib::Request& req, httplib::Response& res,
                                          const Caller& caller) {
    const auto body = readJsonObject(req);
    const std::string name = teamName(body);
    const std::string description = textField(body, "description");
    context_.store().write([&](SqlConnection& db) {
        // The workspace is opened inside the write, so the ownership and kind checks hold for the
        // very row that is updated below.
        const TeamAccess access =
            team::openTeam(db, caller, textField(body, "workspaceId"), textField(body, "token"));
        team::requireOwner(access, "Only the team owner can change the team's name and description.");
        if (access.workspace.kind != "team") throw ApiError(400, "Only a team's details can be changed.");
        db.exec("UPDATE workspaces SET name = ?, description = ?, updated_at = ? WHERE id = ?",
                {name, description, nowMs(), access.workspace.id});
    });
    sendEmpty(res);
}

// First stage of a deletion: marks the workspace deleted and removes the records that are few in
// number. It must run inside a write, and the caller must remove the files behind the returned
// blob ids once that write has returned. The contents left over are the work of
// eraseDeletedContents, which acts only after the mark set here.
std::vector<std::string> eraseWorkspaceRecords(SqlConnection& db, const team::Workspace& workspace) {
    // The workspace was loaded before the update below and still carries both addresses. The
    // update clears member_email in the table, so the contact's pair can only be taken from this
    // copy.
    const std::string& workspaceId = workspace.id;
    std::vector<std::string> blobs;
    // Marked first: what the deletes below and the slices after them remove leaves no entries in
    // the change log of lists that are gone.
    db.exec(
        "UPDATE workspaces SET name = '', description = '', member_email = NULL, deleted_at = ?, "
        "updated_at = ? WHERE id = ?",
        {nowMs(), nowMs(), workspaceId});
    // Jobs handed between a contact's two people, and their evidence, go with the contact,
    // unless the two still share another contact.
    if (workspace.contact() && !workspace.memberEmail.empty() &&
        !db.queryOne(
            "SELECT 1 FROM workspaces WHERE kind = 'contact' AND deleted_at IS NULL AND "
            "((owner_email = ? AND member_email = ?) OR (owner_email = ? AND member_email = ?))",
            {workspace.ownerEmail, workspace.memberEmail, workspace.memberEmail, workspace.ownerEmail})) {
        // The lookup above cannot find this contact itself, because its deleted_at is already set.
        // A hit therefore means another live contact between the same two people, registered by
        // either of them.
        static const std::string between =
            "SELECT id FROM shared_jobs WHERE (sender_email = ? AND recipient_email = ?) OR "
            "(sender_email = ? AND recipient_email = ?)";
        // The four values fill the placeholders for both directions: for a contact of A and B,
        // jobs sent from A to B and then jobs sent from B to A.
        const std::initializer_list<SqlValue> pair{workspace.ownerEmail, workspace.memberEmail,
                                                   workspace.memberEmail, workspace.ownerEmail};
        // The blob ids are read before the deletes, since the rows holding them are the only place
        // they are taken from.
        for (const auto& row :
             db.query("SELECT blob_id FROM shared_job_files WHERE shared_job_id IN (" + between + ")", pair))
            blobs.push_back(row.text(0));
        // The shared_jobs rows go last of the three, because the file and inbox deletes find their
        // targets by selecting from that table.
        db.exec("DELETE FROM shared_job_files WHERE shared_job_id IN (" + between + ")", pair);
        db.exec("DELETE FROM inbox_items WHERE kind = 'job_offer' AND entity_id IN (" + between + ")", pair);
        db.exec("DELETE FROM shared_jobs WHERE id IN (" + between + ")", pair);
    }
    // Join-request items are filed under the request, so they go before the requests do.
    for (const char* sql :
         {"DELETE FROM inbox_items WHERE kind = 'team_join_request' AND entity_id IN "
          "(SELECT id FROM network_requests WHERE team_id = ?)",
          // Invitations to the team and messages of a contact are filed under the workspace.
          "DELETE FROM inbox_items WHERE entity_id = ?", "DELETE FROM members WHERE workspace_id = ?",
          "DELETE FROM network_requests WHERE team_id = ?"}) {
        // Each statement in the list has exactly one placeholder, for the workspace id; a
        // statement added here has to keep to that.
        db.exec(sql, {workspaceId});
    }
    return blobs;
}

// Second stage of a deletion: empties the content tables of a workspace already marked deleted. It
// can be repeated and resumed at will, since each slice looks only at the rows that are still
// there.
void eraseDeletedContents(Store& store, const std::filesystem::path& dataDir,
                          const std::string& workspaceId) {
    // A slice is small enough that a write waiting behind it waits a few milliseconds.
    constexpr std::int64_t kSlice = 2000;
    for (const char* table : {"team_files", "team_messages", "team_channels", "team_jobs", "team_sessions"}) {
        const std::string t(table);
        // The limit sits in a subquery on rowid because SQLite accepts a LIMIT directly on DELETE
        // only when built with that option.
        const std::string slice = "SELECT rowid FROM " + t + " WHERE workspace_id = ? LIMIT ?";
        for (;;) {
            std::vector<std::string> blobs;
            const int removed = store.write([&](SqlConnection& db) {
                // Only the contents of a workspace that is deleted, whatever the caller thought.
                if (!db.queryOne("SELECT 1 FROM workspaces WHERE id = ? AND deleted_at IS NOT NULL",
                                 {workspaceId}))
                    return 0;
                // Only team_files rows point to stored files. Their blob ids are collected before
                // the delete below removes the rows, and rows without a blob are passed over.
                if (t == "team_files") {
                    for (const auto& row : db.query("SELECT blob_id FROM team_files WHERE rowid IN (" +
                                                        slice + ") AND blob_id IS NOT NULL",
                                                    {workspaceId, kSlice}))
                        blobs.push_back(row.text(0));
                }
                return db.exec("DELETE FROM " + t + " WHERE rowid IN (" + slice + ")", {workspaceId, kSlice});
            });
            // Runs after the write has returned, so a write that throws leaves the files in place
            // and no file work is done while the write is held.
            team_blobs::remove(dataDir, blobs);
            // A slice that comes back short means the table has no more rows for this workspace.
            // With 4500 rows the passes remove 2000, 2000 and 500, and the third ends the loop;
            // with exactly 4000 a third pass removes 0 and ends it. A workspace that is not marked
            // deleted also gives 0.
            if (removed < kSlice) break;
        }
    }
}

void TeamWorkspaceModule::deleteWorkspace(const httplib::Request& req, httplib::Response& res,
                                          const Caller& caller) {
    const std::string workspaceId = team::param(req, "workspaceId");
    const std::string token = team::param(req, "token");
    const auto blobs = context_.store().write([&](SqlConnection& db) -> std::vector<std::string> {
        // An empty id skips the lookup and falls through to openTeam, which has to deal with it
        // like any other request.
        const auto existing = workspaceId.empty() ? std::nullopt : team::loadWorkspace(db, workspaceId);
        // The owner's repeated delete finds the team gone and succeeds.
        if (existing && existing->deleted && existing->ownerEmail == caller.email &&
            constantTimeEquals(sha256Hex(token), existing->ownerTokenHash))
            return {};
        const TeamAccess access = team::openTeam(db, caller, workspaceId, token);
        team::requireOwner(access, "Only the team owner can delete the team.");
        return eraseWorkspaceRecords(db, access.workspace);
    });
    team_blobs::remove(context_.config().dataDir, blobs);
    // Runs after a repeated delete as well, which returned no blobs above. The repeat thus
    // completes an erasure that the first request left halfway.
    eraseDeletedContents(context_.store(), context_.config().dataDir, workspaceId);
    sendEmpty(res);
}

void TeamWorkspaceModule::readWorkspace(const httplib::Request& req, httplib::Response& res,
                                        const Caller& caller) {
    // Asks for no role or right beyond what openTeam itself requires, and copies the workspace out
    // so the reply is built after the read.
    const auto workspace = context_.store().read([&](SqlConnection& db) {
        return team::openTeam(db, caller, team::param(req, "workspaceId"), team::param(req, "token"))
            .workspace;
    });
    // The owner comes with the name: an invitation code is written by whoever sent it, so the
    // members' apps learn who owns the team from here.
    sendJson(res, 200,
             boost::json::object{{"name", workspace.name},
                                 {"description", workspace.description},
                                 {"ownerEmail", workspace.ownerEmail}});
}

// Serves three cases on one route: an invitation, handed to inviteMember; the owner registering
// themselves with the owner token; and an invited person joining with the member token. Contacts
// branch off to saveContactRecord.
void TeamWorkspaceModule::addMember(const httplib::Request& req, httplib::Response& res,
                                    const Caller& caller) {
    const auto body = readJsonObject(req);
    // An invitation names its actor; the owner's registration and a join name only the caller.
    if (body.contains("actorEmail") || body.contains("invitationCode"))
        return inviteMember(body, res, caller);

    if (team::email(textField(body, "email")) != caller.email)
        throw ApiError(403, "You can only add yourself to a team this way.");
    const std::string name = displayName(textField(body, "name"), caller.name);
    const auto profile = readProfile(body);
    // Uses openWorkspace, as removeMember does, because the person joining is at most invited and
    // has no active membership yet.
    context_.store().write([&](SqlConnection& db) {
        const TeamAccess access =
            team::openWorkspace(db, caller, textField(body, "workspaceId"), textField(body, "token"));
        // Contacts leave here, before the team rules. Their sides are decided by account and
        // token, not by an invited status.
        if (access.workspace.contact()) return saveContactRecord(db, access, caller, name, profile);
        const auto now = nowMs();
        if (access.ownerToken) {
            // The owner token alone is not enough: the signed-in account must also be the one that
            // registered the team.
            if (!access.owner) throw ApiError(403, "Only the team owner can register with the owner's code.");
            if (access.member) {
                // Registering again refreshes the name and status only; the member id, role and
                // permissions stay as they were.
                db.exec(
                    "UPDATE members SET name = ?, status = 'Available', updated_at = ? WHERE workspace_id = "
                    "? "
                    "AND email_norm = ?",
                    {name, now, access.workspace.id, caller.email});
            } else {
                // In a team the owner's row carries the role 'admin'. Ownership itself is read
                // from the workspace row, not from this role.
                db.exec(
                    "INSERT INTO members(workspace_id, email_norm, member_id, name, role, status, "
                    "created_at, "
                    "updated_at) VALUES(?, ?, ?, ?, 'admin', 'Available', ?, ?)",
                    {access.workspace.id, caller.email, "member-" + randomHex(12), name, now, now});
            }
            return;
        }
        // Joining twice succeeds without changing anything, so the name already stored is kept
        // even if the request sends another.
        if (access.owner || (access.member && access.member->active())) return;
        // The member token is the same for the whole team and travels in every invitation, so
        // it admits only someone the team invited.
        if (!access.member || team_text::lowered(access.member->status) != "invited")
            throw ApiError(403, kNotInvited);
        // Turns 'Invited' into 'Available'. The role and permissions given with the invitation are
        // left alone, so joining cannot raise them.
        db.exec(
            "UPDATE members SET name = ?, status = 'Available', updated_at = ? WHERE workspace_id = ? AND "
            "email_norm = ?",
            {name, now, access.workspace.id, caller.email});
    });
    sendEmpty(res);
}

void TeamWorkspaceModule::saveContactRecord(SqlConnection& db, const team::TeamAccess& access,
                                            const Caller& caller, const std::string& name,
                                            const std::optional<std::string>& profile) {
    // Each of the two keeps only their own record, with the token of their side: the owner's
    // token for the owner, the member token for the one account the invitation names.
    const bool ownerSide = access.owner && access.ownerToken;
    // Account and token have to agree. The owner presenting the member token matches neither side
    // and is refused, and so is the invited person presenting the owner token.
    const bool memberSide =
        !access.owner && !access.ownerToken && caller.email == access.workspace.memberEmail;
    if (!ownerSide && !memberSide) throw ApiError(403, "This invitation was sent to another account.");
    const auto now = nowMs();
    // A profile that was sent wins; otherwise the stored one is written back unchanged, and a
    // first record without a profile starts as an empty object.
    const std::string profileJson =
        profile.value_or(access.member ? boost::json::serialize(access.member->profile) : std::string("{}"));
    if (access.member) {
        db.exec(
            "UPDATE members SET name = ?, status = 'Available', profile_json = ?, updated_at = ? WHERE "
            "workspace_id = ? AND email_norm = ?",
            {name, profileJson, now, access.workspace.id, caller.email});
        return;
    }
    db.exec(
        "INSERT INTO members(workspace_id, email_norm, member_id, name, role, status, profile_json, "
        "created_at, "
        "updated_at) VALUES(?, ?, ?, ?, ?, 'Available', ?, ?, ?)",
        {access.workspace.id, caller.email, "member-" + randomHex(12), name, ownerSide ? "owner" : "member",
         profileJson, now, now});
}

// Adds or refreshes an invited member and puts the invitation in that person's inbox, both in one
// write. The checks run from the actor's rights through the invitee's standing to the code itself,
// and the rate limit comes last.
void TeamWorkspaceModule::inviteMember(const boost::json::object& body, httplib::Response& res,
                                       const Caller& caller) {
    const std::string actorToken = textField(body, "actorToken");
    team::requireActor(caller, textField(body, "actorEmail"), &actorToken);
    const std::string role = team::normalRole(textField(body, "role"));
    // normalRole gives an empty string for a role it does not accept, and that is refused here
    // before the store is touched.
    if (role.empty()) throw ApiError(400, "Choose Member or Administrator.");
    const std::string invitee = team::email(textField(body, "email"));
    if (!plausibleEmail(invitee)) throw ApiError(400, "Enter a valid e-mail address.");
    const std::string name = displayName(textField(body, "name"), invitee);
    const std::string code = trimmed(textField(body, "invitationCode"));

    context_.store().write([&](SqlConnection& db) {
        const TeamAccess access =
            team::openTeamOnly(db, caller, textField(body, "workspaceId"), textField(body, "token"));
        if (!access.allows(team::Right::invitePeople))
            throw ApiError(403, "Only an owner or admin can invite people.");
        // The right to invite does not extend to administrators: someone who holds invitePeople
        // but is not the owner can still only invite with the member role.
        if (role == "admin" && !access.owner)
            throw ApiError(403, "Only the owner can invite administrators. Choose Member.");
        const auto& workspace = access.workspace;
        const auto existing = team::loadMember(db, workspace.id, invitee);
        // The owner is compared by address because they may have no member row yet. A person who
        // is invited but has not joined passes, which is what allows an invitation to be sent
        // again.
        if (invitee == workspace.ownerEmail || (existing && existing->active()))
            throw ApiError(409, kAlreadyOnTeam);

        // The code goes to the invitee as it is, so it must let them in to this team and no other.
        const auto decoded = team_codes::decode(code, team_codes::kInvitationPrefix);
        // A code that fails to decode leaves both pointers null, so it ends in the same refusal as
        // a code for another team.
        const auto* codeId = decoded ? decoded->if_contains("id") : nullptr;
        const auto* codeToken = decoded ? decoded->if_contains("token") : nullptr;
        // The null and type checks come before the values are used, and the order of the
        // conditions matters for that. The token is compared with the member hash only, so a code
        // carrying the owner token is refused; registration made sure the two differ.
        if (!codeId || !codeId->is_string() || codeId->as_string() != workspace.id || !codeToken ||
            !codeToken->is_string() ||
            !constantTimeEquals(sha256Hex(std::string(codeToken->as_string())), workspace.memberTokenHash))
            throw ApiError(400, "The invitation code does not belong to this team.");
        // Asked only after the checks above have passed, so a mistyped address or a wrong code
        // does not use up the hourly allowance.
        if (!context_.invitationRate().allow(caller.email)) throw ApiError(429, kTooManyInvitations);

        const auto now = nowMs();
        // An existing row here belongs to someone not active, since active members were refused
        // above.
        if (existing) {
            // Someone invited before keeps their entry, its status and its rights.
            db.exec(
                "UPDATE members SET name = ?, role = ?, updated_at = ? WHERE workspace_id = ? AND email_norm "
                "= ?",
                {name, role, now, workspace.id, invitee});
        } else {
            db.exec(
                "INSERT INTO members(workspace_id, email_norm, member_id, name, role, status, created_at, "
                "updated_at) VALUES(?, ?, ?, ?, ?, 'Invited', ?, ?)",
                {workspace.id, invitee, "member-" + randomHex(12), name, role, now, now});
        }

        // The name the inviter uses in this team comes first; the account name serves when there
        // is no member row or its name is empty.
        const std::string inviterName =
            access.member && !access.member->name.empty() ? access.member->name : caller.name;
        const std::string owner = ownerName(db, workspace);
        // Withdraws an earlier unread invitation to the same team, so inviting again leaves one
        // unread item with the latest code instead of a pile. The workspace id is the key that
        // removeMember and eraseWorkspaceRecords also use to find these items.
        removeUnreadActivity(db, invitee, "team_invite", workspace.id);
        addActivityItem(db, ActivityItem{invitee,
                                         "team_invite",
                                         "You have a team invitation",
                                         inviterName + " invited you to " + workspace.name + ".",
                                         workspace.id,
                                         inviterName,
                                         caller.email,
                                         {{"invitationCode", code},
                                          {"teamId", workspace.id},
                                          {"teamName", workspace.name},
                                          {"ownerName", owner},
                                          {"ownerEmail", workspace.ownerEmail},
                                          {"recipientEmail", invitee},
                                          {"senderName", inviterName},
                                          {"senderEmail", caller.email}}});
    });
    sendEmpty(res);
}

// Changes the role and permissions of one other member. The owner may edit everyone but
// themselves; a manager may edit only people who are not administrators, and cannot hand out more
// than they hold.
void TeamWorkspaceModule::updateMember(const httplib::Request& req, httplib::Response& res,
                                       const Caller& caller) {
    const auto body = readJsonObject(req);
    const std::string actorToken = textField(body, "actorToken");
    team::requireActor(caller, textField(body, "actorEmail"), &actorToken);
    const std::string role = team::normalRole(textField(body, "role"));
    const std::string target = team::email(textField(body, "email"));
    const auto* sentPermissions = body.if_contains("permissions");
    std::optional<boost::json::object> permissions;
    // An absent or null value leaves the optional empty, and the stored permissions are kept. An
    // empty object is a real value and clears the stored flags.
    if (sentPermissions && !sentPermissions->is_null()) permissions = readPermissions(*sentPermissions);

    const auto member = context_.store().write([&](SqlConnection& db) {
        const TeamAccess access =
            team::openTeamOnly(db, caller, textField(body, "workspaceId"), textField(body, "token"));
        auto current = team::loadMember(db, access.workspace.id, target);
        if (!current) throw ApiError(404, "This person is no longer on the team.");
        // The checks of the client's access editor, against the stored team.
        if (target == access.workspace.ownerEmail || target == caller.email) throw ApiError(403, kAccessEdit);
        // A manager who is not the owner gets through only for a target who is not an
        // administrator, so administrators cannot edit one another.
        if (!access.owner && !(access.manager() && !current->administrator()))
            throw ApiError(403, kAccessEdit);
        if (role.empty()) throw ApiError(400, "Choose Member or Administrator.");
        const std::string currentClass = current->administrator() ? "admin" : "member";
        // Compares the requested role with the class the target has now. An administrator sending
        // member for a plain member passes; sending admin for that person is refused.
        if (role != currentClass && !access.owner)
            throw ApiError(403, "Only the owner can grant or remove administrator access.");
        const boost::json::object next = permissions ? *permissions : current->permissions;
        if (!access.owner) {
            // Compares what the target effectively holds before and after, so only a newly gained
            // right is tested. A manager without a right may leave it with a target who has it, or
            // take it away, but switching it from off to on is refused.
            for (const auto right : team::kRights) {
                const bool before = team::holds(current->permissions, current->administrator(), right);
                const bool after = team::holds(next, role == "admin", right);
                if (!before && after && !access.allows(right))
                    throw ApiError(403, "You cannot grant a permission you do not have.");
            }
        }
        db.exec(
            "UPDATE members SET role = ?, permissions_json = ?, updated_at = ? WHERE workspace_id = ? AND "
            "email_norm = ?",
            {role, boost::json::serialize(next), nowMs(), access.workspace.id, target});
        // The loaded copy is brought in line with the update, so the reply shows the new state
        // without a second query.
        current->role = role;
        current->permissions = next;
        return *current;
    });
    sendJson(res, 200, boost::json::object{{"member", team::memberJson(member)}});
}

void TeamWorkspaceModule::listMembers(const httplib::Request& req, httplib::Response& res,
                                      const Caller& caller) {
    const auto request = list_pages::readRequest(req);
    const auto page = context_.store().read([&](SqlConnection& db) {
        const TeamAccess access =
            team::openTeam(db, caller, team::param(req, "workspaceId"), team::param(req, "token"));
        return list_pages::read(
            db,
            {"SELECT " + std::string(team::memberColumns()) + ", rowid FROM members WHERE workspace_id = ?",
             {access.workspace.id},
             "rowid",
             9,
             0,
             {"members:" + access.workspace.id}},
            request);
    });
    // A photo travels once per version: a change read carries only the photos changed since.
    boost::json::array list;
    list.reserve(page.rows.size());
    for (auto row = page.rows.rbegin(); row != page.rows.rend(); ++row) {
        const auto member = team::readMember(*row);
        // On a change read since version 40, a photo at version 41 is included and one at version
        // 40 is left out. A read that is not a change read includes the photos. The since value is
        // dereferenced only when changeRead holds.
        list.push_back(team::memberJson(member, !page.changeRead() || member.avatarVersion > *page.since));
    }
    sendJson(res, 200, boost::json::object{{"members", std::move(list)}, {"permissionsVersion", 1}});
    list_pages::writeHeaders(res, page);
}

// Covers both leaving and being removed by someone else. Which rules apply depends on whether the
// target address is the caller's own.
void TeamWorkspaceModule::removeMember(const httplib::Request& req, httplib::Response& res,
                                       const Caller& caller) {
    const std::string actorToken = team::param(req, "actorToken");
    team::requireActor(caller, team::param(req, "actorEmail"), &actorToken);
    const std::string target = team::email(team::param(req, "email"));
    context_.store().write([&](SqlConnection& db) {
        // Leaving needs no active membership: an invited person may turn the invitation down.
        const TeamAccess access =
            team::openWorkspace(db, caller, team::param(req, "workspaceId"), team::param(req, "token"));
        const auto& workspace = access.workspace;
        if (workspace.contact())
            throw ApiError(403, "A private contact conversation cannot be changed this way.");
        if (target == caller.email) {
            if (access.owner) throw ApiError(403, "The team owner cannot leave the team.");
        } else {
            // openWorkspace also admits people who are not active, so removing someone else has to
            // check for an active membership itself.
            if (!access.active()) throw ApiError(403, "Your membership is not active for this team.");
            team::requireManager(access, "Only an owner or administrator can remove team members.");
            if (target == workspace.ownerEmail) throw ApiError(403, "The team owner cannot be removed.");
            const auto member = team::loadMember(db, workspace.id, target);
            // Removing someone who is already gone succeeds, so a repeated request does not fail.
            if (!member) return;
            if (!access.owner && member->administrator())
                throw ApiError(403, "Only the owner can remove an administrator.");
        }
        // Deleting the row also closes the way back in: addMember admits a holder of the member
        // token only with an invited row, so the person needs a new invitation.
        db.exec("DELETE FROM members WHERE workspace_id = ? AND email_norm = ?", {workspace.id, target});
        // Takes back an invitation the person has not read yet, which would otherwise offer a code
        // that no longer admits them.
        removeUnreadActivity(db, target, "team_invite", workspace.id);
    });
    sendEmpty(res);
}

void TeamWorkspaceModule::setAvatar(const httplib::Request& req, httplib::Response& res,
                                    const Caller& caller) {
    const auto body = readJsonObject(req);
    const std::string avatar = textField(body, "avatarData");
    // An empty string is allowed and clears the photo; only a non-empty value is checked for size
    // and picture type.
    if (!avatar.empty() && (avatar.size() > kMaxAvatarBytes || !team_text::imageDataUrl(avatar)))
        throw ApiError(400, "The team photo must be a PNG, JPEG, WebP or GIF picture of at most 256 KB.");
    context_.store().write([&](SqlConnection& db) {
        const TeamAccess access =
            team::openTeam(db, caller, textField(body, "workspaceId"), textField(body, "token"));
        if (access.workspace.kind != "team") throw ApiError(400, "Only a team member can have a team photo.");
        // The row is chosen by the caller's own address, never by one from the request, so a
        // person can change only their own photo, and separately in each team.
        db.exec(
            "UPDATE members SET avatar_data = ?, updated_at = ? WHERE workspace_id = ? AND email_norm = ?",
            {avatar, nowMs(), access.workspace.id, caller.email});
    });
    sendEmpty(res);
}

}  // namespace service
