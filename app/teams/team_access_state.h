#pragma once

// The access questions asked for the signed-in user, the guard that says why a team change
// cannot run now, the committed change of one team, and the update of a member's access.

#include "records/team_records.h"
#include "state/state_core.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class TeamsState;

class TeamAccessState {
public:
    TeamAccessState(StateCore& core, TeamsState& teams) : core_(core), teams_(teams) {}

    // The profile e-mail as stored.
    QString userEmail() const;

    bool canEditTeamDetails(const TeamSpace& team) const;
    bool canManageTeam(const TeamSpace& team) const;
    QString teamRole(const TeamSpace& team) const;
    // The user holds the job's claim and is the owner or an active member of its team.
    bool canControlTeamJob(const JobItem& job) const;
    bool canUseTeamPermission(const TeamSpace& team, TeamPermission permission) const;
    bool canInviteTeamPeople(const TeamSpace& team) const;
    bool canEditMemberAccess(const TeamSpace& team, const TeamMember& member) const;
    bool canChangeMemberRole(const TeamSpace& team, const TeamMember& member) const;
    static bool isLocalTeam(const TeamSpace& team);
    static bool supportsTeamMemberPermissions(const TeamSpace& team);

    // Why a change of the team cannot run now; none when it can.
    std::optional<QString> teamActionUnavailableReason(const TeamSpace& team,
                                                       bool needsNetwork = false) const;
    // The team as it stands now; throws the guard's sentence or "This team is no longer available.".
    TeamSpace currentTeamForAction(const QString& teamId) const;
    // Throws when the workspace, the account or the reset flags moved since the values were noted.
    void assertTeamOperationContext(qint64 generation, const QString& email) const;
    // Replaces one team by `change` of it, persists and announces; puts the previous record
    // back when the write fails and nothing replaced the entry meanwhile.
    QCoro::Task<void> commitTeamChange(QString teamId, std::function<TeamSpace(const TeamSpace&)> change);
    // Saves a member's role and rights (as one storage change); on a connected team only
    // once the service confirmed them.
    QCoro::Task<void> updateTeamMemberAccess(TeamSpace team, TeamMember member,
                                             TeamPermissions expectedPermissions, QString expectedRole,
                                             TeamPermissions permissions, QString role);

    void selectTeam(int position);
    std::optional<TeamSpace> selectedTeam() const;
    // Raises the team change revision and announces the teams' change.
    void notifyTeamChange();

private:
    QCoro::Task<void> updateTeamMemberAccessNow(TeamSpace team, TeamMember member,
                                                TeamPermissions expectedPermissions, QString expectedRole,
                                                TeamPermissions permissions, QString role);
    QCoro::Task<void> confirmAccessWithService(TeamSpace team, TeamMember target, QString role,
                                               TeamPermissions permissions);

    StateCore& core_;
    TeamsState& teams_;
};
