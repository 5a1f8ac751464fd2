#pragma once

// The codes people pass to each other for teams: the private invitation "QD1-…", which carries
// the member token, and the reusable team code "QDT1-…", which names a team to ask to join.
// Both are the prefix and base64url (no padding) of a UTF-8 JSON object.

#include <boost/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace service::team_codes {

std::string base64UrlEncode(std::string_view bytes);
// Reads both alphabets ("-_" and "+/"), with or without "=" padding; none for anything else.
std::optional<std::string> base64Decode(std::string_view text);

// The JSON object inside a code whose prefix (compared without regard to case) is `prefix`;
// none when the prefix is missing or the rest is not base64 of a UTF-8 JSON object.
std::optional<boost::json::object> decode(std::string_view code, std::string_view prefix);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(std::string_view text);

inline constexpr std::string_view kInvitationPrefix = "QD1-";
inline constexpr std::string_view kTeamCodePrefix = "QDT1-";

// "QDT1-" and the team's id and name.
std::string reusableTeamCode(const std::string& teamId, const std::string& name);

}  // namespace service::team_codes
