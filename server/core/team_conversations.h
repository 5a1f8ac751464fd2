#pragma once

// A team's conversations besides the built-in general one: what a stored conversation holds,
// how a client's conversation record is checked before it is kept, and who may see one. The
// message endpoints and the conversation endpoints ask the same visibility question, so a
// private conversation's name and messages reach only its participants and the team's owner.

#include <boost/json.hpp>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/list_pages.h"
#include "core/store.h"
#include "core/team_access.h"

namespace service::team_conversations {

inline constexpr const char* kGeneral = "general";

struct Channel {
    std::string id;
    std::string name;
    std::string createdByEmail;
    std::vector<std::string> memberEmails;  // normalised
    bool isPrivate = false;
};

// The conversation record as the app reads it back (id and name texts, creator text or none,
// participants a list of texts, the private flag true only for the boolean true), with its id
// and name within the team limits and each participant an e-mail. 400 with a sentence otherwise.
Channel readChannel(const boost::json::value& value);

boost::json::object channelJson(const Channel& channel);

std::optional<Channel> loadChannel(SqlConnection& db, const std::string& workspaceId, const std::string& id);
// In the order they were last written.
std::vector<Channel> loadChannels(SqlConnection& db, const std::string& workspaceId);
// The conversations of the workspace as a paged list (the row key last), and one of its rows.
list_pages::ListQuery channelPages(const std::string& workspaceId);
Channel channelFromRow(const SqlRow& row);

// Team-wide, or private and the caller is the owner or one of its participants.
bool visibleTo(const Channel& channel, const team::TeamAccess& access, const std::string& callerEmail);

// Whether the stored people of a private conversation (their JSON list) include the person.
bool listsPerson(const std::string& memberEmailsJson, const std::string& email);

// The private conversations of the team that the caller may not see.
std::unordered_set<std::string> hiddenChannelIds(SqlConnection& db, const team::TeamAccess& access,
                                                 const std::string& callerEmail);

// Refuses a private conversation whose participants are not all the owner or members who are
// not merely invited.
void requireEligibleParticipants(SqlConnection& db, const team::TeamAccess& access, const Channel& channel);

}  // namespace service::team_conversations
