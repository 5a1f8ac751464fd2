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

bool PellivaneState::canControlTeamJob(const JobItem& job) const {
    const QString me = accountKey(profileEmail());
    if (!job.claimedByEmail || !job.teamId || me.isEmpty() || accountKey(*job.claimedByEmail) != me)
        return false;
    for (const TeamSpace& team : teams()) {
        if (team.id != *job.teamId) continue;
        if (accountKey(team.ownerEmail) == me) return true;
        for (const TeamMember& m : team.members)
            if (accountKey(m.email) == me && m.status.trimmed().compare(u"Invited", Qt::CaseInsensitive) != 0)
                return true;
    }
    return false;
}

QCoro::Task<void> PellivaneState::saveTeamJobAndWait(QString, JobItem, bool) {
    throw StateError(QStringLiteral("Team Jobs can't be saved in this version of Brelt yet."));
    co_return;
}

QCoro::Task<void> PellivaneState::saveTeamJobRemote(TeamSpace, JobItem, bool) {
    throw StateError(QStringLiteral("Team Jobs can't be sent in this version of Brelt yet."));
    co_return;
}

QCoro::Task<void> PellivaneState::saveSharedJobRemote(JobItem) {
    throw StateError(QStringLiteral("Shared Jobs can't be sent in this version of Brelt yet."));
    co_return;
}

QCoro::Task<void> PellivaneState::syncSharedJobs() {
    throw StateError(QStringLiteral("Shared Jobs can't be synced in this version of Brelt yet."));
    co_return;
}

QCoro::Task<void> PellivaneState::syncTeamWorkspaces() { co_return; }

QCoro::Task<void> PellivaneState::uploadTeamFile(QString, QString, QString) {
    throw StateError(QStringLiteral("Team documents can't be added in this version of Brelt yet."));
    co_return;
}
