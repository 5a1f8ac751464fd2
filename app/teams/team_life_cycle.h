#pragma once

// The life of a team: creating it, registering it with the online service, inviting people,
// joining by a private invitation code or asking to join by a reusable team code, answering
// such requests, removing members, leaving and deleting.

#include "records/team_records.h"
#include "state/state_core.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <boost/json/object.hpp>

#include <optional>

class TeamsState;

class TeamLifeCycle {
public:
    TeamLifeCycle(StateCore& core, TeamsState& teams) : core_(core), teams_(teams) {}

    // Adds and selects a new team; signed in, it gets its two tokens and is registered in the
    // background (a failure shows under the team in the sync errors). Returns the team's id.
    QString createTeam(const QString& name, const QString& description);
    QCoro::Task<void> registerNativeTeam(TeamSpace team);
    // The token an invitation to the team carries: the member token, or for a member who
    // joined, the token it joined with; never the owner's token. None when the team holds none.
    static std::optional<QString> invitationToken(const TeamSpace& team, const QString& userEmail);
    // Throws a StateError when the team holds no token to invite with.
    QString privateTeamInvitationCode(const TeamSpace& team, const QString& message = {}) const;
    QCoro::Task<void> inviteMember(QString teamId, QString name, QString email, QString role,
                                   QString message = {});
    // A sentence when the code cannot be used; none when the team was added.
    std::optional<QString> joinTeam(const QString& code);
    QCoro::Task<void> finishJoinedTeamRegistration(TeamSpace team);
    // The name of the team asked to join.
    QCoro::Task<QString> requestJoinTeam(QString code, QString message = {});
    QCoro::Task<void> answerTeamRequest(boost::json::object request, bool accept);
    QCoro::Task<void> removeTeamMember(TeamSpace team, TeamMember member);
    // Never fails: a connected team stays, with the service's sentence in the sync errors,
    // until the service confirmed that the user left.
    QCoro::Task<void> leaveTeam(QString teamId);
    // The owner's delete. Never fails: the team's jobs are kept in the recovery vault first,
    // and a connected team goes only once the service confirmed; any failure leaves the team
    // with its sentence in the sync errors.
    QCoro::Task<void> deleteTeam(QString teamId);
    // The same, failing with the sentence; `withRecords` also drops the team's jobs from the
    // personal list and its schedule entries (the Teams page's delete).
    QCoro::Task<void> deleteTeamAndWait(QString teamId, bool withRecords);

private:
    void dropTeamLocally(const QString& teamId, bool withRecords);

    StateCore& core_;
    TeamsState& teams_;
};
