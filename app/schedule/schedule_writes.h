#pragma once

// What the schedule's views share about who may change an entry and how a failure reads.

#include "records/models.h"

#include <QString>

#include <exception>
#include <optional>

class PellivaneState;

// The first team of the workspace with the entry's team id; none for a personal entry or a
// team that is gone (whose entries are then handled as personal ones).
std::optional<TeamSpace> sessionTeam(const PellivaneState& state, const ScheduleBlock& entry);
std::optional<TeamSpace> teamById(const PellivaneState& state, const QString& teamId);
// The sentence of a failure: our own errors carry it; anything else gets a general one.
QString scheduleErrorSentence(const std::exception& error);
