#pragma once

// One input from outside that the team core reads, run and checked. The bytes are read two
// ways: as a code someone pasted (a private invitation or a reusable team code), and as a
// reply object of the service whose members, messages, files and jobs the mirror reads. A
// code is refused only with a failure kind, and one that was read encodes again to a code that
// reads back to the same team; a reply element is read whatever it holds, or (a job only)
// refused with a FormatError. The fuzz target and the test that replays its corpus share this.

#include "records/errors.h"
#include "records/json_read.h"
#include "teams/team_codes.h"
#include "teams/team_protocol.h"

#include <boost/json/parse.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace brelt::fuzz {

// What was wrong, or nothing.
using TeamInputProblem = std::string;

inline TeamInputProblem teamCodeInput(const QString& text) {
    TeamCodeFailure failure{};
    if (const auto invitation = decodeTeamInvitation(text, &failure)) {
        TeamSpace team;
        team.id = invitation->id;
        team.name = invitation->name;
        team.description = invitation->description.value_or(QString());
        team.ownerEmail = invitation->ownerEmail;
        const auto again = decodeTeamInvitation(encodeTeamInvitation(team, invitation->token), &failure);
        if (!again) return "an invitation that was read does not read back once written";
        if (again->id != invitation->id || again->name != invitation->name ||
            again->token != invitation->token || again->ownerEmail != invitation->ownerEmail)
            return "an invitation reads back as another team";
    }
    if (const auto code = decodeReusableTeamCode(text, &failure)) {
        const auto again = decodeReusableTeamCode(
            encodeReusableTeamCode(code->id, code->name.value_or(QString())), &failure);
        if (!again || again->id != code->id) return "a reusable code does not read back once written";
    }
    return {};
}

inline TeamInputProblem teamReplyInput(const std::string& bytes) {
    boost::system::error_code error;
    const boost::json::value parsed = boost::json::parse(bytes, error);
    if (error || !parsed.is_object()) return {};
    const boost::json::object& reply = parsed.get_object();
    for (const auto& member : reply) {
        if (!member.value().is_array()) continue;
        for (const boost::json::value& element : member.value().get_array()) {
            if (!element.is_object()) continue;
            const boost::json::object& o = element.get_object();
            (void)readServiceMember(o);
            (void)readServiceMessage(o);
            (void)readServiceFile(o);
            try {
                (void)readServiceJob(o, QStringLiteral("team"), QStringLiteral("Team"));
            } catch (const FormatError&) {
            } catch (const std::exception& e) {
                return std::string("a job was refused with something other than a FormatError: ") + e.what();
            }
        }
    }
    return {};
}

inline TeamInputProblem teamInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (TeamInputProblem problem = teamCodeInput(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
        !problem.empty())
        return problem;
    return teamReplyInput(bytes);
}

}  // namespace brelt::fuzz
