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

#include "records/team_records.h"
#include "state/state_core.h"

#include <QList>
#include <QMap>
#include <QSet>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>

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
