// Minimal stand-ins for members of the state whose owners define them in their own folders.
// Each is one function: remove it here when its real definition lands.

#include "state/app_state.h"

#include "records/errors.h"

#include <algorithm>

void PellivaneState::selectTeam(int position) {
    const auto count = static_cast<int>(teams_->teams().size());
    teams_->setSelectedTeamIndex(count == 0 ? 0 : std::clamp(position, 0, count - 1));
    notifyChanged(Change::Teams);
}

void PellivaneState::sendAssistant(const QString&) {}

bool PellivaneState::canManageTeam(const TeamSpace& team) const {
    return team.ownerEmail.compare(profileEmail(), Qt::CaseInsensitive) == 0;
}

QCoro::Task<void> PellivaneState::saveTeamSessions(TeamSpace, QList<ScheduleBlock>) {
    throw StateError(QStringLiteral("Team schedules can't be changed in this version of Brelt yet."));
    co_return;
}

QCoro::Task<void> PellivaneState::deleteTeamSession(TeamSpace, QString) {
    throw StateError(QStringLiteral("Team schedules can't be changed in this version of Brelt yet."));
    co_return;
}
