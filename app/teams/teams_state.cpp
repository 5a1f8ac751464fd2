/*
 * Looks up and edits the list of teams, and counts the work started in the background. Edits find
 * their team through one linear search by id, change the list in place, and then raise the
 * revision. A failed lookup or a duplicate id leaves both the list and the revision as they were.
 */
#include "teams/teams_state.h"

#include "state/snapshot_keys.h"
#include "state/snapshot_read.h"
#include "teams/team_access_state.h"
#include "teams/team_life_cycle.h"
#include "teams/team_mirror.h"
#include "teams/team_tasks.h"

#include <QPointer>
#include "teams/teams_workbench_state.h"

TeamsState::TeamsState(StateCore& core)
    : StateGroup(core),
      access_(std::make_unique<TeamAccessState>(core, *this)),
      lifeCycle_(std::make_unique<TeamLifeCycle>(core, *this)),
      mirror_(std::make_unique<TeamMirror>(core, *this)),
      workbench_(std::make_unique<TeamsWorkbenchState>(core, *this)) {}

// Defined here because unique_ptr needs the four groups' complete types to delete them, and the
// header only declares them.
TeamsState::~TeamsState() = default;

void TeamsState::runInBackground(QCoro::Task<void> work, std::function<void(const std::exception&)> failed) {
    ++backgroundTeamWork_;
    // Captures nothing on purpose: a coroutine's frame keeps its parameters but not its lambda's
    // captures, which would die with this function.
    auto counted = [](TeamsState* self, QPointer<QObject> alive,
                      QCoro::Task<void> task) -> QCoro::Task<void> {
        // The group lives as long as the state, which is the context the work runs under.
        struct Ended {
            TeamsState* self;
            QPointer<QObject> alive;
            // Runs on success, on an exception and when the frame is destroyed, so the count drops
            // once per task; with the context gone, `self` is not touched.
            ~Ended() {
                if (alive) --self->backgroundTeamWork_;
            }
        } ended{self, alive};
        co_await std::move(task);
    }(this, QPointer<QObject>(core_.context()), std::move(work));
    team_tasks::detach(core_.context(), std::move(counted), std::move(failed));
}

qsizetype TeamsState::indexOfTeam(const QString& teamId) const {
    for (qsizetype i = 0; i < teams_.size(); ++i)
        if (teams_[i].id == teamId) return i;
    return -1;
}

bool TeamsState::addTeam(TeamSpace team) {
    if (indexOfTeam(team.id) >= 0) return false;
    teams_.append(std::move(team));
    raiseTeamChangeRevision();
    return true;
}

bool TeamsState::updateTeam(const QString& teamId, const std::function<void(TeamSpace&)>& change) {
    const qsizetype index = indexOfTeam(teamId);
    if (index < 0) return false;
    change(teams_[index]);
    raiseTeamChangeRevision();
    return true;
}

bool TeamsState::putTeamJob(const QString& teamId, const JobItem& job) {
    return updateTeam(teamId, [&](TeamSpace& team) {
        for (JobItem& j : team.jobs)
            if (j.id == job.id) {
                j = job;
                return;
            }
        // With jobs a, b, putting b keeps the order, while putting c gives c, a, b.
        team.jobs.prepend(job);
    });
}

const TeamSpace* TeamsState::findTeam(const QString& teamId) const {
    const qsizetype index = indexOfTeam(teamId);
    // Points into the list, so it must not be kept across a change of the teams.
    return index < 0 ? nullptr : &teams_[index];
}

void TeamsState::registerKeys(SnapshotKeys& keys) { keys.addRecordList("teams", teams_, 1); }
