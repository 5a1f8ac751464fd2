#include "teams/teams_state.h"

#include "state/snapshot_keys.h"
#include "state/snapshot_read.h"
#include "teams/team_access_state.h"
#include "teams/team_life_cycle.h"
#include "teams/team_mirror.h"
#include "teams/teams_workbench_state.h"

TeamsState::TeamsState(StateCore& core)
    : StateGroup(core),
      access_(std::make_unique<TeamAccessState>(core, *this)),
      lifeCycle_(std::make_unique<TeamLifeCycle>(core, *this)),
      mirror_(std::make_unique<TeamMirror>(core, *this)),
      workbench_(std::make_unique<TeamsWorkbenchState>(core, *this)) {}

TeamsState::~TeamsState() = default;

qsizetype TeamsState::indexOfTeam(const QString& teamId) const {
    for (qsizetype i = 0; i < teams_.size(); ++i)
        if (teams_[i].id == teamId) return i;
    return -1;
}

const TeamSpace* TeamsState::findTeam(const QString& teamId) const {
    const qsizetype index = indexOfTeam(teamId);
    return index < 0 ? nullptr : &teams_[index];
}

void TeamsState::registerKeys(SnapshotKeys& keys) { keys.addRecordList("teams", teams_, 1); }
