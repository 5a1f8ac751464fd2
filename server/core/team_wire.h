#pragma once

// The shapes of the records every member's app reads back strictly: a team job (JobItem JSON)
// and a team session (ScheduleBlock JSON). One record the app cannot read fails the whole
// team's refresh for everyone, so each is checked here before it is stored.

#include <boost/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace service::team_wire {

// The key whose value the app could not read, or none when the record reads.
std::optional<std::string> jobProblem(const boost::json::value& job);
std::optional<std::string> sessionProblem(const boost::json::value& session);

// A date text the app reads: YYYY-MM-DD (or ±YYYYYY), optionally with a time and a zone.
bool readableIsoDate(std::string_view text);

// The text of a key when it holds one; none when absent, null or anything else.
std::optional<std::string> optionalText(const boost::json::object& object, std::string_view key);

}  // namespace service::team_wire
