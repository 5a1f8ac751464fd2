// The team operations that callers address on the central state or on the teams group.

#include "state/app_state.h"
#include "teams/team_access_state.h"
#include "teams/team_life_cycle.h"
#include "teams/team_mirror.h"
#include "teams/teams_workbench_state.h"

// `position` is an index into the current team list. TeamsScreenState::openTeam looks it up with
// indexOfTeam immediately before this call, since an index kept for longer could point at another
// team.
void PellivaneState::selectTeam(int position) { teams_->access().selectTeam(position); }
std::optional<TeamSpace> PellivaneState::selectedTeam() const { return teams_->access().selectedTeam(); }
bool TeamsState::canManageTeam(const TeamSpace& team) const { return access().canManageTeam(team); }
bool TeamsState::canControlTeamJob(const JobItem& job) const { return access().canControlTeamJob(job); }

// A plain function, not a coroutine: it moves its arguments on and returns the workbench's own
// task, so awaiting the result awaits that work directly and its failure reaches the awaiting
// caller.
QCoro::Task<void> TeamsState::saveTeamJobAndWait(QString teamId, JobItem job, bool reviewAction) {
    return workbench().saveTeamJobAndWait(std::move(teamId), std::move(job), reviewAction);
}
QCoro::Task<void> TeamsState::claimTeamJobAndWait(QString teamId, JobItem job) {
    return workbench().claimTeamJobAndWait(std::move(teamId), std::move(job));
}
QCoro::Task<void> TeamsState::releaseTeamJobAndWait(QString teamId, JobItem job) {
    return workbench().releaseTeamJobAndWait(std::move(teamId), std::move(job));
}
// Returns nothing to await, so a caller learns neither when the push ends nor whether it failed.
void TeamsState::pushTeamJob(const TeamSpace& team, const JobItem& job) { mirror().pushTeamJob(team, job); }
// TeamsScreenState::refresh awaits this and afterwards reads the team sync errors for the open
// team.
QCoro::Task<void> TeamsState::syncTeamWorkspaces() { return mirror().syncTeamWorkspaces(); }
QCoro::Task<void> TeamsState::saveTeamSessions(TeamSpace team, QList<ScheduleBlock> entries) {
    return mirror().saveTeamSessions(std::move(team), std::move(entries));
}
QCoro::Task<void> TeamsState::deleteTeamSession(TeamSpace team, QString id) {
    return mirror().deleteTeamSession(std::move(team), std::move(id));
}
QString TeamsState::createTeam(const QString& name, const QString& description) {
    return lifeCycle().createTeam(name, description);
}
QCoro::Task<void> TeamsState::inviteMember(QString teamId, QString name, QString email, QString role,
                                           QString message) {
    return lifeCycle().inviteMember(std::move(teamId), std::move(name), std::move(email), std::move(role),
                                    std::move(message));
}
std::optional<QString> TeamsState::joinTeam(const QString& code) { return lifeCycle().joinTeam(code); }
// The end of this task alone does not prove that the user left: teamSettingsTask looks the team up
// again afterwards and takes one that is still listed as a refusal.
QCoro::Task<void> TeamsState::leaveTeam(QString teamId) { return lifeCycle().leaveTeam(std::move(teamId)); }
// The page's own delete action does not come through here; it awaits the workbench's
// deleteTeamAndWait.
QCoro::Task<void> TeamsState::deleteTeam(QString teamId) { return lifeCycle().deleteTeam(std::move(teamId)); }
