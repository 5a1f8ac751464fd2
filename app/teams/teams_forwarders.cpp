// The team operations that callers address on the central state itself.

#include "state/app_state.h"
#include "teams/team_access_state.h"
#include "teams/team_life_cycle.h"
#include "teams/team_mirror.h"
#include "teams/teams_workbench_state.h"

void PellivaneState::selectTeam(int position) { teams_->access().selectTeam(position); }
std::optional<TeamSpace> PellivaneState::selectedTeam() const { return teams_->access().selectedTeam(); }
bool PellivaneState::canManageTeam(const TeamSpace& team) const {
    return teams_->access().canManageTeam(team);
}
bool PellivaneState::canControlTeamJob(const JobItem& job) const {
    return teams_->access().canControlTeamJob(job);
}

QCoro::Task<void> PellivaneState::saveTeamJobAndWait(QString teamId, JobItem job, bool reviewAction) {
    return teams_->workbench().saveTeamJobAndWait(std::move(teamId), std::move(job), reviewAction);
}
QCoro::Task<void> PellivaneState::claimTeamJobAndWait(QString teamId, JobItem job) {
    return teams_->workbench().claimTeamJobAndWait(std::move(teamId), std::move(job));
}
QCoro::Task<void> PellivaneState::releaseTeamJobAndWait(QString teamId, JobItem job) {
    return teams_->workbench().releaseTeamJobAndWait(std::move(teamId), std::move(job));
}
void PellivaneState::pushTeamJob(const TeamSpace& team, const JobItem& job) {
    teams_->mirror().pushTeamJob(team, job);
}
QCoro::Task<void> PellivaneState::syncTeamWorkspaces() { return teams_->mirror().syncTeamWorkspaces(); }
QCoro::Task<void> PellivaneState::saveTeamSessions(TeamSpace team, QList<ScheduleBlock> entries) {
    return teams_->mirror().saveTeamSessions(std::move(team), std::move(entries));
}
QCoro::Task<void> PellivaneState::deleteTeamSession(TeamSpace team, QString id) {
    return teams_->mirror().deleteTeamSession(std::move(team), std::move(id));
}
QString PellivaneState::createTeam(const QString& name, const QString& description) {
    return teams_->lifeCycle().createTeam(name, description);
}
QCoro::Task<void> PellivaneState::inviteMember(QString teamId, QString name, QString email, QString role,
                                               QString message) {
    return teams_->lifeCycle().inviteMember(std::move(teamId), std::move(name), std::move(email),
                                            std::move(role), std::move(message));
}
std::optional<QString> PellivaneState::joinTeam(const QString& code) {
    return teams_->lifeCycle().joinTeam(code);
}
QCoro::Task<void> PellivaneState::leaveTeam(QString teamId) {
    return teams_->lifeCycle().leaveTeam(std::move(teamId));
}
QCoro::Task<void> PellivaneState::deleteTeam(QString teamId) {
    return teams_->lifeCycle().deleteTeam(std::move(teamId));
}
