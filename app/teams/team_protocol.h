#pragma once

// The team requests to the online service: the team's query pair, the bodies in their key
// order, and the tolerant readers of what the service sends back.

#include "records/team_records.h"

#include <QString>

#include <boost/json/object.hpp>

// One query value, form-encoded: unreserved characters stay, a space becomes "+", every
// other byte of the UTF-8 text is percent-encoded.
QString formEncode(const QString& value);
// "workspaceId=ID&token=TOKEN", both values form-encoded.
QString teamQueryPair(const TeamSpace& team);
// A path followed by "?" and the team's query pair, then each further key and value.
QString teamQueryPath(const QString& path, const TeamSpace& team,
                      std::initializer_list<std::pair<const char*, QString>> more = {});

// Readers of the service's records: a missing or null key takes its default, any other value
// its text form.
TeamMember readServiceMember(const boost::json::object& member);
TeamMessage readServiceMessage(const boost::json::object& message);
// The mirror's reading of a file record; its local path is always empty.
TeamFile readServiceFile(const boost::json::object& file);
// A job as the team holds it: teamId, teamName and origin overwritten before reading.
JobItem readServiceJob(boost::json::object job, const QString& teamId, const QString& teamName);
