#pragma once

// The teams' part of the central state: the teams with their members, conversations, files
// and jobs, the selected team, the sync errors, and the count of team writes under way that
// keeps a refresh from overwriting them.

#include "records/team_records.h"
#include "state/state_core.h"

#include <QList>
#include <QMap>
#include <QSet>

class TeamsState : public StateGroup {
public:
    using StateGroup::StateGroup;

    const QList<TeamSpace>& teams() const { return teams_; }
    const QMap<QString, QString>& teamSyncErrors() const { return teamSyncErrors_; }
    int selectedTeamIndex() const { return selectedTeamIndex_; }
    // Replace the values; the caller writes and announces the change.
    void setTeams(QList<TeamSpace> teams) { teams_ = std::move(teams); }
    void setSelectedTeamIndex(int index) { selectedTeamIndex_ = index; }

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

    void registerKeys(SnapshotKeys& keys) override;
    void prepareFreshWorkspace() override { teams_.clear(); }
    void clearLocalData() override {
        teams_.clear();
        selectedTeamIndex_ = 0;
    }

private:
    QMap<QString, QString> teamSyncErrors_;
    QSet<QString> uploadedTeamAvatars_;
    int teamChangeRevision_ = 0;
    int teamWritesInFlight_ = 0;
    bool teamSyncRunning_ = false;
    int selectedTeamIndex_ = 0;
    QList<TeamSpace> teams_;
};
