#pragma once

// The rules of a team job write, applied by the service to the job it has stored: who may
// claim, complete, review or release a job, which fields only a manager may change, how
// approval is given, and that the audit trail only grows. The app applies the same rules
// before it sends; the service applies them again because the app is not the only client.

#include <boost/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace service::team_jobs {

struct ActiveMember {
    std::string name;
    std::string email;
};

struct JobWrite {
    std::string callerEmail;  // normalised
    std::string callerName;   // the account's own name
    bool manager = false;     // the owner or an active administrator
    bool owner = false;       // the owner, holding the owner token
    bool reviewAction = false;
    bool forceUnclaim = false;
    std::string teamId;
    std::string teamName;
    // The listed member with this e-mail whose status is not "invited".
    std::function<std::optional<ActiveMember>(const std::string& email)> activeMember;
};

// The job to store for `incoming` (already checked against the wire shape) over `stored`
// (none for a new job). Throws ApiError with the sentence when the write is not allowed.
boost::json::object applyWrite(const std::optional<boost::json::object>& stored,
                               const boost::json::object& incoming, const JobWrite& write);

}  // namespace service::team_jobs
