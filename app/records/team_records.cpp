/*
 * Converts a team and its members, conversations, messages and files to and from JSON objects, and
 * decides what a member may do or see. Reading starts at the fromJson of TeamSpace, which builds
 * the nested lists through recordList; toJson mirrors it key by key. Edits go through copyWith or
 * withValue, which leave the original record alone and return a changed one. One key table,
 * indexed by the enum value, serves the names, the reading and the writing of rights.
 */
#include "records/team_records.h"

#include "records/json_read.h"

using namespace json_read;

namespace {

// The order must match TeamPermission. Moving an entry in only one of the two would store a right
// under another right's key.
constexpr std::string_view kPermissionKeys[] = {"uploadDocuments", "editDocuments", "deleteDocuments",
                                                "manageFolders", "invitePeople"};

}  // namespace

QString teamPermissionName(TeamPermission permission) {
    return toQString(kPermissionKeys[static_cast<int>(permission)]);
}

// ---- TeamPermissions -------------------------------------------------------------------------

TeamPermissions TeamPermissions::fromJson(const value& json) {
    TeamPermissions permissions;
    if (!json.is_object()) return permissions;
    const object& o = json.get_object();
    for (TeamPermission permission : kTeamPermissions) {
        const int index = static_cast<int>(permission);
        // A wrong type counts as a refusal, not as unset: "yes" under "editDocuments" stores
        // false, which then overrides the role even for an elevated member. An absent key leaves
        // the flag unset.
        if (const value* v = present(o, kPermissionKeys[index]))
            permissions.flags[index] = v->is_bool() && v->get_bool();
    }
    return permissions;
}

object TeamPermissions::toJson() const {
    object o;
    for (TeamPermission permission : kTeamPermissions) {
        const int index = static_cast<int>(permission);
        // Unset rights are left out instead of written as false, so reading the map back gives
        // unset again. With no overrides the result is an empty map.
        if (flags[index]) o.emplace(kPermissionKeys[index], *flags[index]);
    }
    return o;
}

TeamPermissions TeamPermissions::withValue(TeamPermission permission, std::optional<bool> newValue) const {
    // Goes through the stored form: the one key is replaced in the map, and fromJson turns the map
    // back into flags.
    object o = toJson();
    const std::string_view key = kPermissionKeys[static_cast<int>(permission)];
    if (newValue)
        o[key] = *newValue;
    else
        o[key] = nullptr;
    return fromJson(o);
}

bool TeamPermissions::allows(TeamPermission permission, bool elevated) const {
    // An override wins in both directions: false takes a right from an elevated member, true gives
    // one to an ordinary member.
    if (const auto set = flag(permission)) return *set;
    switch (permission) {
        case TeamPermission::uploadDocuments:
        case TeamPermission::manageFolders:
            return true;
        case TeamPermission::editDocuments:
        case TeamPermission::deleteDocuments:
        case TeamPermission::invitePeople:
            return elevated;
    }
    // Reached only by a value outside the enumerators, since the cases above return for all five.
    // Without a default label, a compiler can warn when a new right has no case.
    return elevated;
}

size_t qHash(const TeamPermissions& permissions, size_t seed) noexcept {
    // Three states per flag: unset, false, true.
    size_t code = 0;
    // Reads the flags as digits in base 3. Unset, false, true, unset, unset runs 0, 1, 5, 15, 45.
    // Five flags reach at most 242, so different sets of rights have different codes before the
    // seed is mixed in.
    for (const auto& f : permissions.flags) code = code * 3 + (f ? (*f ? 2 : 1) : 0);
    return ::qHash(code, seed);
}

// ---- TeamMember ------------------------------------------------------------------------------

TeamMember TeamMember::fromJson(const value& json) {
    // The identity fields (id, name, email) are read with strictText and have no default; the
    // fields after them name a value to fall back on.
    const object& o = requireMap(json, "team member");
    TeamMember member;
    member.id = strictText(o, "id");
    member.name = strictText(o, "name");
    member.email = strictText(o, "email");
    member.role = textOr(o, "role", QStringLiteral("Member"));
    member.status = textOr(o, "status", QStringLiteral("Available"));
    member.avatarData = textOr(o, "avatarData", QString());
    // A null needs no check of its own: TeamPermissions::fromJson gives all rights unset for it,
    // the same as for a missing key.
    if (const value* permissions = o.if_contains("permissions"))
        member.permissions = TeamPermissions::fromJson(*permissions);
    return member;
}

object TeamMember::toJson() const {
    using json_write::text;
    object o;
    // Room for the seven keys below, so that the object does not grow while it is filled. Raise it
    // when a key is added.
    o.reserve(7);
    o.emplace("id", text(id));
    o.emplace("name", text(name));
    o.emplace("email", text(email));
    o.emplace("role", text(role));
    o.emplace("status", text(status));
    o.emplace("avatarData", text(avatarData));
    // Written even when no right is set, then as an empty map.
    o.emplace("permissions", permissions.toJson());
    return o;
}

// Only the role and the permissions can change; id, name, email and the rest come from this
// record. The permissions are replaced as a whole, so a change to one right starts from withValue
// on the current set.
TeamMember TeamMember::copyWith(const Changes& c) const {
    TeamMember copy = *this;
    if (c.role) copy.role = *c.role;
    if (c.permissions) copy.permissions = *c.permissions;
    return copy;
}

// ---- TeamChannel -----------------------------------------------------------------------------

TeamChannel TeamChannel::fromJson(const value& json) {
    const object& o = requireMap(json, "team conversation");
    TeamChannel channel;
    channel.id = strictText(o, "id");
    channel.name = strictText(o, "name");
    channel.createdByEmail = textOr(o, "createdByEmail", QString());
    channel.memberEmails = textList(o, "memberEmails");
    channel.isPrivate = boolTrueOnly(o, "isPrivate");
    return channel;
}

object TeamChannel::toJson() const {
    using namespace json_write;
    object o;
    o.reserve(5);
    o.emplace("id", text(id));
    o.emplace("name", text(name));
    o.emplace("createdByEmail", text(createdByEmail));
    o.emplace("memberEmails", textList(memberEmails));
    o.emplace("isPrivate", isPrivate);
    return o;
}

// The creator has no special standing here: createdByEmail is not consulted, so a creator who is
// not the team's owner sees a private conversation only when listed in memberEmails.
bool TeamChannel::visibleTo(const QString& email, const QString& ownerEmail) const {
    if (!isPrivate) return true;
    // Lower-cased once, before the loop, and then compared with each lower-cased address.
    const QString wanted = email.toLower();
    if (wanted == ownerEmail.toLower()) return true;
    for (const QString& member : memberEmails)
        if (member.toLower() == wanted) return true;
    return false;
}

// ---- TeamMessage -----------------------------------------------------------------------------

TeamMessage TeamMessage::fromJson(const value& json) {
    const object& o = requireMap(json, "message");
    TeamMessage message;
    message.id = strictText(o, "id");
    message.sender = strictText(o, "sender");
    auto email = optionalText(o, "senderEmail");
    if (!email) email = optionalText(o, "authorEmail");
    // With neither key the e-mail is empty, and isFrom then goes by the sender's name.
    message.senderEmail = email.value_or(QString());
    // The same default as the field's own, so a message that names no conversation belongs to
    // "general".
    message.channelId = textOr(o, "channelId", QStringLiteral("general"));
    message.replyTo = textOr(o, "replyTo", QString());
    message.body = strictText(o, "body");
    message.sentAt = strictDate(o, "sentAt");
    return message;
}

object TeamMessage::toJson() const {
    using namespace json_write;
    object o;
    o.reserve(7);
    o.emplace("id", text(id));
    o.emplace("sender", text(sender));
    o.emplace("senderEmail", text(senderEmail));
    o.emplace("channelId", text(channelId));
    o.emplace("replyTo", text(replyTo));
    o.emplace("body", text(body));
    o.emplace("sentAt", date(sentAt));
    return o;
}

bool TeamMessage::isFrom(const AccountProfile& profile) const {
    // When the message has an e-mail, that alone decides, so someone else with the same name is
    // not taken for the writer. An e-mail of only spaces counts as none.
    if (!senderEmail.trimmed().isEmpty()) return accountKey(senderEmail) == accountKey(profile.email);
    return sender == profile.name || sender == profile.displayLabel();
}

// ---- TeamFile --------------------------------------------------------------------------------

TeamFile TeamFile::fromJson(const value& json) {
    const object& o = requireMap(json, "team file");
    TeamFile file;
    file.id = strictText(o, "id");
    file.name = strictText(o, "name");
    file.size = wholeNumberOr(o, "size", 0);
    file.addedBy = textOr(o, "addedBy", QString());
    file.locked = boolOr(o, "locked", false);
    // path and parentId stay optional so that none remains distinct from a text; a file without a
    // parentId is at the top level.
    file.path = optionalText(o, "path");
    file.kind = textOr(o, "kind", QStringLiteral("file"));
    file.parentId = optionalText(o, "parentId");
    file.contentType = textOr(o, "contentType", QString());
    file.updatedAt = dateB(o, "updatedAt");
    return file;
}

object TeamFile::toJson() const {
    using namespace json_write;
    object o;
    o.reserve(10);
    o.emplace("id", text(id));
    o.emplace("name", text(name));
    o.emplace("size", size);
    o.emplace("addedBy", text(addedBy));
    o.emplace("locked", locked);
    o.emplace("path", optionalText(path));
    o.emplace("kind", text(kind));
    o.emplace("parentId", optionalText(parentId));
    o.emplace("contentType", text(contentType));
    o.emplace("updatedAt", optionalDate(updatedAt));
    return o;
}

// Even with no changes the result differs from this record, by its new updatedAt.
TeamFile TeamFile::copyWith() const { return copyWith(Changes{}); }

TeamFile TeamFile::copyWith(const Changes& c) const {
    TeamFile copy = *this;
    if (c.name) copy.name = *c.name;
    if (c.locked) copy.locked = *c.locked;
    // A none in parentId already means "keep the folder", so leaving a folder needs its own flag.
    // It is tested first and therefore wins when both are given.
    if (c.moveToRoot)
        copy.parentId.reset();
    else if (c.parentId)
        copy.parentId = c.parentId;
    copy.updatedAt = RecordTime::now();
    return copy;
}

// ---- TeamSpace -------------------------------------------------------------------------------

TeamSpace TeamSpace::fromJson(const value& json) {
    // id, name and ownerEmail are read without a default. The nested lists are read in full before
    // the team is returned, so a failure in one leaves no half-read team behind.
    const object& o = requireMap(json, "team");
    TeamSpace team;
    team.id = strictText(o, "id");
    team.name = strictText(o, "name");
    team.description = textOr(o, "description", QString());
    team.ownerEmail = strictText(o, "ownerEmail");
    team.members = recordList<TeamMember>(o, "members");
    team.jobs = recordList<JobItem>(o, "jobs");
    team.messages = recordList<TeamMessage>(o, "messages");
    team.files = recordList<TeamFile>(o, "files");
    team.token = optionalText(o, "token");
    team.memberToken = optionalText(o, "memberToken");
    team.channels = recordList<TeamChannel>(o, "channels");
    // A team stored without a version counts as version 0.
    team.memberPermissionsVersion = wholeNumberOr(o, "memberPermissionsVersion", 0);
    return team;
}

object TeamSpace::toJson() const {
    using namespace json_write;
    object o;
    // Twelve keys follow; the number goes up with each key added.
    o.reserve(12);
    o.emplace("id", text(id));
    o.emplace("name", text(name));
    o.emplace("description", text(description));
    o.emplace("ownerEmail", text(ownerEmail));
    o.emplace("members", recordList(members));
    o.emplace("jobs", recordList(jobs));
    o.emplace("messages", recordList(messages));
    o.emplace("files", recordList(files));
    o.emplace("token", optionalText(token));
    o.emplace("memberToken", optionalText(memberToken));
    o.emplace("channels", recordList(channels));
    o.emplace("memberPermissionsVersion", memberPermissionsVersion);
    return o;
}

// Lists are replaced, not merged: passing one member in Changes gives a team with one member. To
// add an entry, pass the current list with the entry appended.
TeamSpace TeamSpace::copyWith(const Changes& c) const {
    TeamSpace copy = *this;
    if (c.name) copy.name = *c.name;
    if (c.description) copy.description = *c.description;
    if (c.members) copy.members = *c.members;
    if (c.jobs) copy.jobs = *c.jobs;
    if (c.messages) copy.messages = *c.messages;
    if (c.files) copy.files = *c.files;
    // Tested first because assigning a none would clear the token. The optional is assigned as it
    // is, since the field is optional too.
    if (c.token) copy.token = c.token;
    if (c.memberToken) copy.memberToken = c.memberToken;
    if (c.channels) copy.channels = *c.channels;
    // Does not rise by itself when members or their rights change; the caller passes the new
    // number along with them.
    if (c.memberPermissionsVersion) copy.memberPermissionsVersion = *c.memberPermissionsVersion;
    return copy;
}
