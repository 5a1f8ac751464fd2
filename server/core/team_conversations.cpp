/*
 * Moves a conversation between the client's JSON, the Channel struct and a team_channels row, and
 * decides who may see a private one and who may be put in it. Incoming records are validated and
 * normalised once, in readChannel; rows read back are taken as they are. Addresses are compared
 * here as exact strings, so the caller's address must be in the same normalised form as the stored
 * ones.
 */
#include "core/team_conversations.h"

#include <algorithm>

#include "core/team_text.h"

namespace service::team_conversations {

namespace {

[[noreturn]] void unreadable(const char* key) {
    throw ApiError(400,
                   std::string("The conversation's \"") + key + "\" value is not in a form Brelt can read.");
}

// Lenient on purpose of reading: text that is not a JSON array gives an empty list, and entries
// that are not strings are skipped. A private conversation with an unreadable list is therefore
// visible to the owner alone, and the request does not fail.
std::vector<std::string> parseEmails(const std::string& json) {
    std::vector<std::string> emails;
    boost::system::error_code ec;
    const auto value = boost::json::parse(json, ec);
    if (ec || !value.is_array()) return emails;
    for (const auto& entry : value.as_array())
        if (entry.is_string()) emails.emplace_back(entry.as_string());
    return emails;
}

Channel readRow(const SqlRow& row) {
    return Channel{row.text(0), row.text(1), row.text(2), parseEmails(row.text(3)), row.integer(4) != 0};
}

// readRow picks columns by position, so the order here and the indexes there must change together.
// A column added here also shifts the position of seq in channelPages.
constexpr const char* kColumns = "id, name, created_by_email, member_emails_json, is_private";

}  // namespace

Channel readChannel(const boost::json::value& value) {
    if (!value.is_object()) throw ApiError(400, "The request carries no conversation.");
    const auto& o = value.as_object();
    // Missing and null count as the same: an error when required, otherwise nullopt. A value of
    // another type is refused even for an optional key. Since unreadable never returns, a required
    // call always yields a text and can be dereferenced directly.
    const auto text = [&](const char* key, bool required) -> std::optional<std::string> {
        const auto* v = o.if_contains(key);
        if (!v || v->is_null()) {
            if (required) unreadable(key);
            return std::nullopt;
        }
        if (!v->is_string()) unreadable(key);
        return std::string(v->as_string());
    };
    Channel channel;
    channel.id = *text("id", true);
    channel.name = trimmed(*text("name", true));
    channel.createdByEmail = team::email(text("createdByEmail", false).value_or(std::string()));
    if (!team_text::readableId(channel.id)) unreadable("id");
    // The name is already trimmed, so one made of spaces fails here, and the length limit below
    // counts the trimmed text.
    if (channel.name.empty()) throw ApiError(400, "Enter a conversation name.");
    if (team_text::utf16Length(channel.name) > team_text::kMaxNameUnits ||
        !team_text::plainText(channel.name))
        throw ApiError(400, "Use a conversation name of at most 200 characters.");
    if (const auto* list = o.if_contains("memberEmails"); list && !list->is_null()) {
        if (!list->is_array()) unreadable("memberEmails");
        for (const auto& entry : list->as_array()) {
            if (!entry.is_string()) unreadable("memberEmails");
            const std::string email = team::email(entry.as_string());
            if (!plausibleEmail(email)) unreadable("memberEmails");
            bool seen = false;
            // Compared after team::email, so spellings that it maps to one address are kept once,
            // at the place of the first.
            for (const auto& known : channel.memberEmails) seen = seen || known == email;
            if (!seen) channel.memberEmails.push_back(email);
        }
    }
    const auto* flag = o.if_contains("isPrivate");
    // Anything but the boolean true, such as 1 or "true", makes the conversation team-wide without
    // an error. The participants were checked above all the same, so a bad address is refused in
    // either case.
    channel.isPrivate = flag && flag->is_bool() && flag->as_bool();
    // A team-wide conversation has no participant list of its own.
    if (!channel.isPrivate) channel.memberEmails.clear();
    return channel;
}

boost::json::object channelJson(const Channel& channel) {
    boost::json::array emails;
    for (const auto& email : channel.memberEmails) emails.emplace_back(email);
    return {{"id", channel.id},
            {"name", channel.name},
            {"createdByEmail", channel.createdByEmail},
            {"memberEmails", std::move(emails)},
            {"isPrivate", channel.isPrivate}};
}

std::optional<Channel> loadChannel(SqlConnection& db, const std::string& workspaceId, const std::string& id) {
    static const std::string sql =
        std::string("SELECT ") + kColumns + " FROM team_channels WHERE workspace_id = ? AND id = ?";
    const auto row = db.queryOne(sql, {workspaceId, id});
    if (!row) return std::nullopt;
    return readRow(*row);
}

list_pages::ListQuery channelPages(const std::string& workspaceId) {
    // seq follows the five columns of kColumns and so sits at index 5, which lets readRow read
    // these rows unchanged.
    return {std::string("SELECT ") + kColumns + ", seq FROM team_channels WHERE workspace_id = ?",
            {workspaceId},
            "seq",
            5,
            0,
            {"channels:" + workspaceId}};
}

Channel channelFromRow(const SqlRow& row) { return readRow(row); }

std::vector<Channel> loadChannels(SqlConnection& db, const std::string& workspaceId) {
    static const std::string sql =
        std::string("SELECT ") + kColumns + " FROM team_channels WHERE workspace_id = ? ORDER BY seq";
    std::vector<Channel> channels;
    for (const auto& row : db.query(sql, {workspaceId})) channels.push_back(readRow(row));
    return channels;
}

bool visibleTo(const Channel& channel, const team::TeamAccess& access, const std::string& callerEmail) {
    if (!channel.isPrivate || access.owner) return true;
    for (const auto& email : channel.memberEmails)
        if (email == callerEmail) return true;
    return false;
}

bool listsPerson(const std::string& memberEmailsJson, const std::string& email) {
    const auto emails = parseEmails(memberEmailsJson);
    return std::find(emails.begin(), emails.end(), email) != emails.end();
}

std::unordered_set<std::string> hiddenChannelIds(SqlConnection& db, const team::TeamAccess& access,
                                                 const std::string& callerEmail) {
    std::unordered_set<std::string> hidden;
    // The owner sees every conversation, so no query is needed.
    if (access.owner) return hidden;
    // Only private rows are read, since a team-wide conversation is never hidden. The result must
    // agree with visibleTo, which applies the same rule to a loaded Channel.
    for (const auto& row : db.query("SELECT id, member_emails_json FROM team_channels "
                                    "WHERE workspace_id = ? AND is_private = 1",
                                    {access.workspace.id})) {
        if (!listsPerson(row.text(1), callerEmail)) hidden.insert(row.text(0));
    }
    return hidden;
}

// An empty participant list passes, and such a private conversation is then seen by the owner
// alone.
void requireEligibleParticipants(SqlConnection& db, const team::TeamAccess& access, const Channel& channel) {
    if (!channel.isPrivate) return;
    for (const auto& email : channel.memberEmails) {
        // The owner is accepted by address, so this does not depend on the owner having a member
        // row.
        if (email == access.workspace.ownerEmail) continue;
        const auto member = team::loadMember(db, access.workspace.id, email);
        // The status is lowered first, so "Invited" is refused as well; any other status passes.
        if (!member || team_text::lowered(member->status) == "invited")
            throw ApiError(400, "Private conversations can only include active team members.");
    }
}

}  // namespace service::team_conversations
