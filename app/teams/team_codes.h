#pragma once

// The two codes that people pass to each other: the private invitation code ("QD1-") and
// the reusable team code ("QDT1-"). Both carry one JSON object as unpadded URL-safe base64.

#include "records/team_records.h"

#include <QString>

#include <boost/json/object.hpp>

#include <optional>

// What a private invitation code carries, as the join reads it.
struct TeamInvitation {
    QString id;
    QString name;
    QString ownerEmail;
    QString ownerName;
    std::optional<QString> token;
    std::optional<QString> description;
};

// What a reusable team code carries.
struct TeamCode {
    QString id;
    std::optional<QString> name;
};

// "QD1-" and the encoded object {v, id, token, name, description, role, message?, ownerEmail,
// ownerName}; `token` is written as given (null when none).
QString encodeTeamInvitation(const TeamSpace& team, const std::optional<QString>& token,
                             const QString& message = {});

// Why a code could not be read.
enum class TeamCodeFailure { wrongPrefix, damaged };

// The object behind a code with `prefix` (compared upper-cased after trimming): "-" and "_"
// read as "+" and "/", padding added, strict base64, strict UTF-8, a JSON object.
std::optional<boost::json::object> decodeTeamCodeObject(const QString& code, QStringView prefix,
                                                        TeamCodeFailure* failure);
std::optional<TeamInvitation> decodeTeamInvitation(const QString& code, TeamCodeFailure* failure);
std::optional<TeamCode> decodeReusableTeamCode(const QString& code, TeamCodeFailure* failure);
// A writer of the reusable form, as the service's command prints it: "QDT1-" and {id, name?}.
QString encodeReusableTeamCode(const QString& id, const QString& name = {});
