#pragma once

// The teams' part of the central state: the teams with their members, conversations, files
// and jobs, the selected team, the sync errors, and the count of team writes under way that
// keeps a refresh from overwriting them.
//
// The operations live in four groups owned here, each in its own file:
// TeamAccessState (who may do what now, committing a team change, member access),
// TeamLifeCycle (creating, registering, inviting, joining, removing, leaving, deleting),
// TeamMirror (the refresh from the online service and the team writes beside it) and
// TeamsWorkbenchState (the central team-job save, membership checks, the avatar upload).

#include "records/job_records.h"
#include "records/schedule_records.h"
#include "records/team_records.h"
#include "state/state_core.h"

#include <QList>
#include <QMap>
#include <QSet>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class TeamAccessState;
class TeamLifeCycle;
class TeamMirror;
class TeamsWorkbenchState;

class TeamsState : public StateGroup {
public:
    explicit TeamsState(StateCore& core);
    ~TeamsState() override;

    TeamAccessState& access() { return *access_; }
    const TeamAccessState& access() const { return *access_; }
    TeamLifeCycle& lifeCycle() { return *lifeCycle_; }
    TeamMirror& mirror() { return *mirror_; }
    TeamsWorkbenchState& workbench() { return *workbench_; }
    const TeamsWorkbenchState& workbench() const { return *workbench_; }

    // ---- The operations callers of other subsystems reach on the group (teams_forwarders.cpp)
    // Whether the user may change the team's shared records: its owner or an active administrator.
    bool canManageTeam(const TeamSpace& team) const;
    // The user holds the job's claim and is the owner or an active member of its team.
    bool canControlTeamJob(const JobItem& job) const;
    // The central save of a team job, and the claim and release that build on it.
    QCoro::Task<void> saveTeamJobAndWait(QString teamId, JobItem job, bool reviewAction = false);
    QCoro::Task<void> claimTeamJobAndWait(QString teamId, JobItem job);
    QCoro::Task<void> releaseTeamJobAndWait(QString teamId, JobItem job);
    // Sends a job of a connected team to the service in the background (the push of a saved
    // job); a failure shows under the team in `teamSyncErrors`.
    void pushTeamJob(const TeamSpace& team, const JobItem& job);
    QCoro::Task<void> syncTeamWorkspaces();
    // The team schedule's writes; each fails with a sentence when it cannot run.
    QCoro::Task<void> saveTeamSessions(TeamSpace team, QList<ScheduleBlock> entries);
    QCoro::Task<void> deleteTeamSession(TeamSpace team, QString id);
    QString createTeam(const QString& name, const QString& description);
    QCoro::Task<void> inviteMember(QString teamId, QString name, QString email, QString role,
                                   QString message = {});
    std::optional<QString> joinTeam(const QString& code);
    // Never fail: a failure stays under the team in `teamSyncErrors`.
    QCoro::Task<void> leaveTeam(QString teamId);
    QCoro::Task<void> deleteTeam(QString teamId);

    const QList<TeamSpace>& teams() const { return teams_; }
    const QMap<QString, QString>& teamSyncErrors() const { return teamSyncErrors_; }
    int selectedTeamIndex() const { return selectedTeamIndex_; }
    // Replace the values; the caller writes and announces the change.
    void setTeams(QList<TeamSpace> teams) { teams_ = std::move(teams); }
    void setSelectedTeamIndex(int index) { selectedTeamIndex_ = index; }
    void setTeamSyncError(const QString& teamId, const QString& sentence) {
        teamSyncErrors_[teamId] = sentence;
    }
    void clearTeamSyncError(const QString& teamId) { teamSyncErrors_.remove(teamId); }

    // What other groups change the teams with. Each is a local change of the teams (a refresh
    // that began before it drops its result); the caller writes and announces the change.
    // Adds a team no team's id matches; false when one does (that one stays as it is).
    bool addTeam(TeamSpace team);
    // Puts `job` in the place of the team's job with its id, or first among its jobs; false
    // when no team has the id.
    bool putTeamJob(const QString& teamId, const JobItem& job);
    // Changes the first team with the id through `change`; false when none has it.
    bool updateTeam(const QString& teamId, const std::function<void(TeamSpace&)>& change);
    // Selects the first team with the id (-1 when none has it).
    void selectTeamById(const QString& teamId) { selectedTeamIndex_ = int(indexOfTeam(teamId)); }
    // The whole list as another group worked it out (a restore from the recovery vault, or
    // the list it held before a change that failed).
    void replaceTeams(QList<TeamSpace> teams) {
        teams_ = std::move(teams);
        raiseTeamChangeRevision();
    }
    // The index of the first team with the id, or -1.
    qsizetype indexOfTeam(const QString& teamId) const;
    const TeamSpace* findTeam(const QString& teamId) const;

    // Team writes: raised at the start and at the end of each; in flight between the two.
    // A team refresh starts only with none in flight and applies its result only when the
    // revision did not move meanwhile.
    int teamChangeRevision() const { return teamChangeRevision_; }
    int teamWritesInFlight() const { return teamWritesInFlight_; }
    void beginTeamWrite() {
        ++teamChangeRevision_;
        ++teamWritesInFlight_;
    }
    void endTeamWrite() {
        ++teamChangeRevision_;
        --teamWritesInFlight_;
    }
    // A local change of the teams: a refresh that began before it drops its result.
    void raiseTeamChangeRevision() { ++teamChangeRevision_; }
    bool teamSyncRunning() const { return teamSyncRunning_; }
    void setTeamSyncRunning(bool running) { teamSyncRunning_ = running; }
    // Team requests started in the background (registration, a join's completion, pushes,
    // renames) that have not ended yet; their failures land in the sync errors.
    int backgroundTeamWork() const { return backgroundTeamWork_; }
    void runInBackground(QCoro::Task<void> work, std::function<void(const std::exception&)> failed = {});
    // Upload keys of the profile photo versions each team has received.
    QSet<QString>& uploadedTeamAvatars() { return uploadedTeamAvatars_; }

    void registerKeys(SnapshotKeys& keys) override;
    void prepareFreshWorkspace() override { teams_.clear(); }
    void clearLocalData() override {
        teams_.clear();
        selectedTeamIndex_ = 0;
        teamSyncErrors_.clear();
        uploadedTeamAvatars_.clear();
    }

private:
    QMap<QString, QString> teamSyncErrors_;
    QSet<QString> uploadedTeamAvatars_;
    int teamChangeRevision_ = 0;
    int teamWritesInFlight_ = 0;
    bool teamSyncRunning_ = false;
    int backgroundTeamWork_ = 0;
    int selectedTeamIndex_ = 0;
    QList<TeamSpace> teams_;

    std::unique_ptr<TeamAccessState> access_;
    std::unique_ptr<TeamLifeCycle> lifeCycle_;
    std::unique_ptr<TeamMirror> mirror_;
    std::unique_ptr<TeamsWorkbenchState> workbench_;
};
