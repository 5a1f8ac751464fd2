/*
 * Finds the team an entry belongs to and turns a caught exception into a sentence for the user.
 */
#include "schedule/schedule_writes.h"

#include "records/errors.h"
#include "state/app_state.h"

std::optional<TeamSpace> teamById(const PellivaneState& state, const QString& teamId) {
    for (const TeamSpace& team : state.teams())
        if (team.id == teamId) return team;
    return std::nullopt;
}

std::optional<TeamSpace> sessionTeam(const PellivaneState& state, const ScheduleBlock& entry) {
    return entry.teamId ? teamById(state, *entry.teamId) : std::nullopt;
}

QString scheduleErrorSentence(const std::exception& error) {
    if (const auto* own = dynamic_cast<const BreltError*>(&error)) return own->message();
    // A what() of nothing but white space is trimmed to empty and gets the general sentence.
    const QString text = QString::fromUtf8(error.what()).trimmed();
    return text.isEmpty() ? QStringLiteral("The schedule could not be changed. Please try again.") : text;
}
