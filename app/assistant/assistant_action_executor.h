#pragma once

// The steps of each change the online assistant can make. Every change goes through the
// operation of the subsystem that owns the record (jobs and templates, schedule, team core,
// contacts), so the same rights, approval rules, audit entries, recovery copies and team
// writes hold as when a person makes it on a screen; afterwards the workspace is read again
// and only a change that is there is reported.
//
// `runAssistantAction` returns the answer sentence of a change that happened. It throws an
// AssistantRejection (assistant/assistant_action_arguments.h) for an argument or state that
// stops the change before anything is written, and any other error when something else went
// wrong; AssistantState::executeAssistantAiAction turns both into the answer.

#include "records/assistant_records.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class PellivaneState;

// The answer refusing a proposed change before it is previewed or made, when a record it
// names is not in the workspace or a team it names (or whose job it changes) is not one the
// person is on; none when every record it names is there. The reasons are the steps' own.
std::optional<QString> assistantActionRefusal(const PellivaneState& state, const PellivaneAiAction& action);

// The 26 names the online assistant may propose.
const QStringList& assistantActionNames();

QCoro::Task<QString> runAssistantAction(PellivaneState& state, PellivaneAiAction action);
