#pragma once

// What a change the online assistant proposes will do, shown before the person says yes, and
// the two lookups that the preview and the action executor share.

#include "records/assistant_records.h"
#include "records/job_records.h"
#include "records/team_records.h"

#include <QString>
#include <QStringList>

#include <optional>

class PellivaneState;

// A job found by id, with the team it belongs to (none for a personal job).
struct AssistantJobRecord {
    JobItem job;
    std::optional<TeamSpace> team;
};

// The user's own job with that id (its team found by the job's team id), else the first team
// job with that id in team order, else none.
std::optional<AssistantJobRecord> assistantJobRecord(const PellivaneState& state, const QString& id);
// The title of the job or schedule entry, or the name of the template or team, with that id;
// else the id itself.
QString assistantEntityLabel(const PellivaneState& state, const QString& id);
// What the record the action names is: whether it is a job that others share.
PellivaneAiActionTarget assistantActionTarget(const PellivaneState& state, const PellivaneAiAction& action);
// Who else sees a change to the job, when anyone does: "everyone in “<team>” (<n> members)"
// for a job of a team on the service, the contact for a job they handed over.
std::optional<QString> assistantJobAudience(const AssistantJobRecord& record);
// One line per changed value: "<record> → <field>: <old> → <new>", and a line naming who
// receives a message or an invitation, or who shares the job that changes. Never fails.
QStringList assistantChangePreviewLines(const PellivaneState& state, const PellivaneAiAction& action);
