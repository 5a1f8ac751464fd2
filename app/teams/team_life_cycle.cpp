/*
 * Creates, joins, leaves and deletes teams, adds and removes their members, and sends and answers
 * requests to join. Creating and joining put the team in the local list first and then register it
 * with the service in the background, where a failure becomes the team's sync error. Inviting,
 * removing, leaving and deleting on a shared team wait for the service before the local list
 * changes, while a local team is changed without a request. Coroutines copy the found team before
 * they first wait, because the list may change meanwhile, and several hold a QPointer to the
 * context to stop once it is gone.
 */
#include "teams/team_life_cycle.h"

#include "records/account_key.h"
#include "records/errors.h"
#include "records/json_read.h"
#include "records/record_ids.h"
#include "service/collaboration_protocol.h"
#include "service/personal_identity.h"
#include "state/app_state.h"
#include "state/workspace_record_recovery_state.h"
#include "teams/team_access_policy.h"
#include "teams/team_access_state.h"
#include "teams/team_codes.h"
#include "teams/team_mirror.h"
#include "teams/team_protocol.h"
#include "teams/team_tasks.h"
#include "teams/teams_state.h"

#include <QPointer>

#include <algorithm>

namespace {

const QString kTeamGone = QStringLiteral("This team is no longer available.");
const QString kNoInvitationToken =
    QStringLiteral("This team has no invitation token yet. Refresh the team, then try again.");

// The request message without links: line endings normalised, trimmed, at most 1,000
// characters.
QString composeRequestMessage(QString message) {
    // The pair has to go first: "a\r\nb" becomes "a\nb", while replacing single carriage returns
    // first would leave "a\n\nb".
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Trimmed before it is measured, so surrounding blank space does not count towards the limit,
    // and a message of blanks alone becomes empty, which callers treat as no message.
    message = message.trimmed();
    // The size counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // counts as two. Exactly 1,000 passes and 1,001 throws.
    if (message.size() > 1000)
        throw FormatError(
            QStringLiteral("Keep your message and links together to 1,000 characters or fewer."));
    return message;
}

// Makes a new id on each call, so a person who is invited again gets a new member id even when
// other fields are carried over.
TeamMember newMember(const QString& name, const QString& email, const QString& role,
                     const QString& status = QStringLiteral("Available")) {
    TeamMember member;
    member.id = makeId(u"member");
    member.name = name;
    member.email = email;
    member.role = role;
    member.status = status;
    return member;
}

}  // namespace

// Returns the new team's id at once; the save and the registration carry on after the return. The
// user becomes the owner and first member. Without a signed-in user the team gets no tokens and no
// request is made for it.
QString TeamLifeCycle::createTeam(const QString& name, const QString& description) {
    const AccountProfile& profile = core_.state().profile();
    // Read once, so that the tokens and the registration below go by the same answer.
    const bool signedIn = core_.state().authenticated();
    TeamSpace team;
    team.id = makeId(u"team");
    team.name = name.trimmed();
    team.description = description.trimmed();
    team.ownerEmail = profile.email;
    team.members = {newMember(profile.displayLabel(), profile.email, QStringLiteral("Owner"))};
    if (signedIn) {
        // Two separate tokens: the first is sent as the workspace's owner token, the second is the
        // one invitationToken puts into codes for others.
        team.token = PersonalIdentity::collaborationToken();
        team.memberToken = PersonalIdentity::collaborationToken();
    }
    QList<TeamSpace> list = teams_.teams();
    list.append(team);
    teams_.setTeams(list);
    // Set after the list, so the index points at a row that exists: with two teams before, the
    // list now holds three and the new one is index 2.
    teams_.setSelectedTeamIndex(int(list.size()) - 1);
    teams_.raiseTeamChangeRevision();
    team_tasks::detach(core_.context(), core_.persist());
    core_.notifyChanged(Change::Teams);
    if (signedIn) {
        const QString id = team.id;
        // The task gets its own copy of the team, and the handler keeps just the id. When
        // registering fails the team stays in the list and shows the error.
        teams_.runInBackground(registerNativeTeam(team), [this, id](const std::exception& error) {
            teams_.setTeamSyncError(
                id, QStringLiteral("Team could not connect. ") + team_tasks::sentenceOf(error));
            core_.notifyChanged(Change::Teams);
        });
    }
    return team.id;
}

// Sends two requests in a fixed order: the workspace with both tokens, then the owner as a member
// of that workspace, identified by the owner token.
QCoro::Task<void> TeamLifeCycle::registerNativeTeam(TeamSpace team) {
    // Both tokens are dereferenced below. A team that lacks either is left alone without an error.
    if (!team.token || !team.memberToken) co_return;
    // A copy, since the profile may change while the first request is under way; both requests
    // then carry the same display name.
    const AccountProfile profile = core_.state().profile();
    boost::json::object workspace;
    workspace["id"] = json_write::text(team.id);
    workspace["ownerToken"] = json_write::text(*team.token);
    workspace["memberToken"] = json_write::text(*team.memberToken);
    workspace["name"] = json_write::text(team.name);
    workspace["description"] = json_write::text(team.description);
    workspace["ownerName"] = json_write::text(profile.displayLabel());
    workspace["ownerEmail"] = json_write::text(team.ownerEmail);
    auto registering = core_.state().serviceClient().collaborationRequest(
        QStringLiteral("/api/team-workspaces"), QStringLiteral("POST"),
        boost::json::value(std::move(workspace)));
    // A failure here leaves the coroutine, so the owner is not sent as a member of a workspace
    // that was not registered.
    co_await registering;
    boost::json::object owner;
    owner["workspaceId"] = json_write::text(team.id);
    owner["token"] = json_write::text(*team.token);
    owner["name"] = json_write::text(profile.displayLabel());
    owner["email"] = json_write::text(profile.email);
    auto joining = core_.state().serviceClient().collaborationRequest(
        QStringLiteral("/api/team-members"), QStringLiteral("POST"), boost::json::value(std::move(owner)));
    co_await joining;
}

// Picks the token an invitation may carry: the member token first, then the user's own token if
// the user is not the owner. A token of blanks counts as missing in both places.
std::optional<QString> TeamLifeCycle::invitationToken(const TeamSpace& team, const QString& userEmail) {
    if (team.memberToken && !team.memberToken->trimmed().isEmpty()) return team.memberToken;
    // A member who joined holds the member token as its own token; the owner's own token
    // would hand the owner's access to whoever reads the code.
    if (!TeamAccessPolicy::owner(team, userEmail) && team.token && !team.token->trimmed().isEmpty())
        return team.token;
    // Also the result for an owner whose team has an owner token but no member token; the
    // invitation is then refused by the caller.
    return std::nullopt;
}

// Encodes the team, the token and the message into one code, and throws when invitationToken finds
// nothing that may be shared.
QString TeamLifeCycle::privateTeamInvitationCode(const TeamSpace& team, const QString& message) const {
    const auto token = invitationToken(team, core_.state().profile().email);
    if (!token) throw StateError(kNoInvitationToken);
    return encodeTeamInvitation(team, token, message);
}

// Runs its checks before anything is changed or sent, so a refusal leaves the team as it was. A
// local team is then edited directly; for a shared one the service is asked and the team list
// synced afterwards. The arguments are taken by value because the coroutine can outlive the
// caller's own.
QCoro::Task<void> TeamLifeCycle::inviteMember(QString teamId, QString name, QString email, QString role,
                                              QString message) {
    // Used for the member entry of a local team. The request to the service carries the trimmed
    // name instead, which may be empty.
    const QString shownName = name.trimmed().isEmpty() ? email.trimmed() : name.trimmed();
    message = composeRequestMessage(message);
    const TeamSpace* found = teams_.findTeam(teamId);
    if (!found) throw StateError(kTeamGone);
    const TeamSpace team = *found;
    TeamAccessState& access = teams_.access();
    if (!access.canInviteTeamPeople(team))
        throw StateError(QStringLiteral("Only an owner or admin can invite people."));
    const QString lowerRole = role.toLower();
    // Whatever is not one of the two administrator spellings becomes Member: "Administrator" gives
    // Admin, "Viewer" gives Member.
    const QString memberRole = lowerRole == u"admin" || lowerRole == u"administrator"
                                   ? QStringLiteral("Admin")
                                   : QStringLiteral("Member");
    if (memberRole == u"Admin" && !access.canEditTeamDetails(team))
        throw StateError(QStringLiteral("Only the owner can invite administrators. Choose Member."));
    const auto listed = TeamAccessPolicy::member(team, email);
    // Someone listed but neither active nor the owner passes this check and can be invited again.
    if (listed && (TeamAccessPolicy::active(*listed) || TeamAccessPolicy::owner(team, listed->email)))
        throw StateError(QStringLiteral(
            "This person is already on the team. Use Manage access to change their permissions."));
    if (const auto reason = access.teamActionUnavailableReason(team)) throw StateError(*reason);
    const QString normalEmail = accountKey(email);
    if (TeamAccessState::isLocalTeam(team)) {
        // A local team has no request that could carry the message, so it is refused rather than
        // silently lost.
        if (!message.isEmpty())
            throw StateError(
                QStringLiteral("This team is local-only. Reconnect its shared workspace before "
                               "sending a message or links to another person."));
        TeamSpace next = team;
        // The first entry with the same address, whose status and permissions the new entry takes
        // over. All entries with that address are left out of the new list, so inviting again
        // replaces the person: members A, B and a second B become A and one new B at the end.
        std::optional<TeamMember> dropped;
        QList<TeamMember> members;
        for (const TeamMember& m : team.members) {
            if (accountKey(m.email) == normalEmail) {
                if (!dropped) dropped = m;
            } else {
                members.append(m);
            }
        }
        TeamMember invited = newMember(shownName, normalEmail, memberRole,
                                       dropped ? dropped->status : QStringLiteral("Invited"));
        if (dropped) invited.permissions = dropped->permissions;
        members.append(invited);
        next.members = members;
        teams_.mirror().updateTeam(next);
        co_return;
    }
    // Made before the request, so a team without a token to share throws here and nothing is sent.
    const QString code = privateTeamInvitationCode(team, message);
    boost::json::object body;
    body["workspaceId"] = json_write::text(team.id);
    body["token"] = json_write::text(team.token.value_or(QString()));
    body["name"] = json_write::text(name.trimmed());
    body["email"] = json_write::text(normalEmail);
    body["role"] = json_write::text(lowerRole);
    body["actorEmail"] = json_write::text(core_.state().profile().email);
    body["actorToken"] = json_write::text(core_.state().personalCodeToken());
    body["invitationCode"] = json_write::text(code);
    auto sending = core_.state().serviceClient().collaborationRequest(
        QStringLiteral("/api/team-members"), QStringLiteral("POST"), boost::json::value(std::move(body)));
    co_await sending;
    // The local member list is not edited for a shared team; the sync is what follows up the
    // service's change.
    auto mirroring = teams_.mirror().syncTeamWorkspaces();
    co_await mirroring;
}

// Returns the sentence to show when the code is refused, or nothing once the team is in the list.
// A later failure at the service is not part of this answer; it arrives as the team's sync error.
std::optional<QString> TeamLifeCycle::joinTeam(const QString& code) {
    // Starts as damaged, so the "not valid" sentence needs an explicit wrongPrefix from the
    // decoder.
    TeamCodeFailure failure = TeamCodeFailure::damaged;
    const auto invitation = decodeTeamInvitation(code, &failure);
    if (!invitation) {
        return failure == TeamCodeFailure::wrongPrefix
                   ? QStringLiteral("That Brelt invitation code is not valid.")
                   : QStringLiteral("That Brelt invitation code is damaged or incomplete.");
    }
    if (invitation->id.isEmpty() || invitation->name.isEmpty() ||
        !invitation->ownerEmail.contains(QLatin1Char('@')))
        return QStringLiteral("That invitation is missing its team details.");
    // Using the same code twice adds no second team with the same id.
    if (const TeamSpace* present = teams_.findTeam(invitation->id))
        return QStringLiteral("You already have access to ") + present->name + QLatin1Char('.');
    const AccountProfile& profile = core_.state().profile();
    TeamSpace team;
    team.id = invitation->id;
    team.name = invitation->name;
    team.description = invitation->description.value_or(QStringLiteral("A shared Brelt workspace."));
    team.ownerEmail = invitation->ownerEmail;
    // The two people known at this point: the owner as the invitation names them, and the user as
    // a plain member.
    team.members = {
        newMember(invitation->ownerName.isEmpty() ? QStringLiteral("Team owner") : invitation->ownerName,
                  invitation->ownerEmail, QStringLiteral("Owner")),
        newMember(profile.displayLabel(), profile.email, QStringLiteral("Member"))};
    // The invitation's token becomes the user's own token, which invitationToken can later pass on
    // because this user is not the owner.
    team.token = invitation->token;
    QList<TeamSpace> list = teams_.teams();
    list.append(team);
    teams_.setTeams(list);
    teams_.setSelectedTeamIndex(int(list.size()) - 1);
    teams_.raiseTeamChangeRevision();
    team_tasks::detach(core_.context(), core_.persist());
    core_.notifyChanged(Change::Teams);
    const QString id = team.id;
    // The lambda captures nothing and takes what it needs as parameters. Captures would live in
    // the lambda object, which is gone after this statement, while parameters are kept in the
    // coroutine for as long as it runs.
    auto finishing = [](TeamLifeCycle* self, TeamSpace joined) -> QCoro::Task<void> {
        // Registered before the sync, so the service has been told of the user by the time the
        // teams are synced.
        auto registering = self->finishJoinedTeamRegistration(joined);
        co_await registering;
        auto mirroring = self->teams_.mirror().syncTeamWorkspaces();
        co_await mirroring;
    }(this, team);
    teams_.runInBackground(std::move(finishing), [this, id](const std::exception& error) {
        teams_.setTeamSyncError(
            id, QStringLiteral("Invitation could not be accepted. ") + team_tasks::sentenceOf(error));
        core_.notifyChanged(Change::Teams);
    });
    return std::nullopt;
}

// Tells the service that the user joined, with the token from the invitation, then saves and
// notifies. A team without a token is skipped without an error.
QCoro::Task<void> TeamLifeCycle::finishJoinedTeamRegistration(TeamSpace team) {
    if (!team.token || team.token->isEmpty()) co_return;
    const AccountProfile profile = core_.state().profile();
    boost::json::object body;
    body["workspaceId"] = json_write::text(team.id);
    body["token"] = json_write::text(*team.token);
    body["name"] = json_write::text(profile.displayLabel());
    body["email"] = json_write::text(profile.email);
    // Taken before the first wait. If the context is gone afterwards, the coroutine ends without
    // touching the state again.
    QPointer<QObject> self(core_.context());
    auto joining = core_.state().serviceClient().collaborationRequest(
        QStringLiteral("/api/team-members"), QStringLiteral("POST"), boost::json::value(std::move(body)));
    co_await joining;
    if (!self) co_return;
    auto written = core_.persist();
    co_await written;
    // Checked a second time because the save is another wait during which the context can go.
    if (self) core_.notifyChanged(Change::Teams);
}

// Asks a team's owner for access by reusable code, and returns the name to show for the team: the
// service's targetName, else the name in the code, else "the team". Bad codes and failed requests
// come out as exceptions.
QCoro::Task<QString> TeamLifeCycle::requestJoinTeam(QString code, QString message) {
    message = composeRequestMessage(message);
    TeamCodeFailure failure = TeamCodeFailure::damaged;
    const auto decoded = decodeReusableTeamCode(code, &failure);
    if (!decoded) {
        throw StateError(failure == TeamCodeFailure::wrongPrefix
                             ? QStringLiteral("That reusable team code is not valid.")
                             : QStringLiteral("That team code is damaged or incomplete."));
    }
    if (decoded->id.isEmpty()) throw StateError(QStringLiteral("That team code has no workspace."));
    const AccountProfile profile = core_.state().profile();
    // A new token for each request. The same value goes to the service and into the outbox entry,
    // so both sides hold it.
    const QString senderToken = PersonalIdentity::collaborationToken();
    boost::json::object body;
    body["kind"] = "team";
    body["teamId"] = json_write::text(decoded->id);
    body["senderName"] = json_write::text(profile.displayLabel());
    body["senderEmail"] = json_write::text(profile.email);
    body["senderToken"] = json_write::text(senderToken);
    if (!message.isEmpty()) body["message"] = json_write::text(message);
    QPointer<QObject> self(core_.context());
    auto sending = core_.state().serviceClient().collaborationRequest(
        QStringLiteral("/api/network-requests"), QStringLiteral("POST"), boost::json::value(std::move(body)));
    boost::json::object reply = co_await sending;
    // Throws instead of returning, since a returned name would tell the caller that the request
    // was sent and recorded.
    if (!self) throw StateError(QStringLiteral("Discarded response because the active workspace changed."));
    // Starts from the reply, which brings the id, and then sets the local values over it, so the
    // kind, team and token are those that were sent.
    boost::json::object entry = reply;
    entry["kind"] = "team";
    entry["teamId"] = json_write::text(decoded->id);
    entry["senderToken"] = json_write::text(senderToken);
    if (!message.isEmpty()) entry["message"] = json_write::text(message);
    // The entry takes the place of one with the reply's id (a request asked again).
    core_.state().inboxState().putOutboxRequest(NetworkRequest::fromJson(entry));
    auto written = core_.persist();
    co_await written;
    if (self) core_.notifyChanged(Change::Inbox);
    if (const auto target = jsonTextField(reply, "targetName"); target && !target->isEmpty())
        co_return *target;
    if (decoded->name && !decoded->name->isEmpty()) co_return *decoded->name;
    co_return QStringLiteral("the team");
}

// Answers in a fixed order: make the code, invite the sender, send the answer, and then drop the
// request from the inbox. An exception at one step skips the later ones, so the request stays in
// the inbox until the service has taken the answer.
QCoro::Task<void> TeamLifeCycle::answerTeamRequest(boost::json::object request, bool accept) {
    const QString teamId = jsonTextField(request, "teamId").value_or(QString());
    const TeamSpace* found = teams_.findTeam(teamId);
    // The token is needed for the answer itself, not just for inviting. A request without a team
    // id finds no team and gets the same refusal.
    if (!found || !found->token || found->token->isEmpty() ||
        accountKey(found->ownerEmail) != accountKey(core_.state().profile().email))
        throw StateError(QStringLiteral("Only the team owner can answer this request."));
    const TeamSpace team = *found;
    // The code is made before anything is sent, so a team without a token to invite with
    // refuses the answer instead of sending the sender a code that opens nothing.
    const QString code = accept ? privateTeamInvitationCode(team) : QString();
    QPointer<QObject> self(core_.context());
    if (accept) {
        const QString name = jsonTextField(request, "senderName").value_or(QStringLiteral("Team member"));
        const QString email = jsonTextField(request, "senderEmail").value_or(QString());
        // Runs the full set of inviteMember's checks, so a sender who is already active on the
        // team makes it throw and no answer is sent.
        auto inviting = inviteMember(team.id, name, email, QStringLiteral("Member"));
        co_await inviting;
    }
    const QString requestId = jsonTextField(request, "id").value_or(QString());
    boost::json::object body;
    body["id"] = json_write::text(requestId);
    body["token"] = json_write::text(*team.token);
    body["status"] = accept ? "accepted" : "declined";
    // Empty when the request is declined; the code travels with an acceptance alone.
    body["responsePayload"] = json_write::text(code);
    auto answering = core_.state().serviceClient().collaborationRequest(
        QStringLiteral("/api/network-requests"), QStringLiteral("PATCH"),
        boost::json::value(std::move(body)));
    co_await answering;
    if (!self) co_return;
    core_.state().inboxState().removeIncomingTeamRequest(requestId);
    auto written = core_.persist();
    co_await written;
    if (!self) co_return;
    core_.notifyChanged(Change::Inbox);
    // The team as the service now has it, the answered person included, instead of at the
    // next periodic refresh.
    if (accept) {
        auto mirroring = teams_.mirror().syncTeamWorkspaces();
        co_await mirroring;
    }
}

// Takes just the id and the address from its arguments and looks both up again, as the caller's
// copies may be out of date.
QCoro::Task<void> TeamLifeCycle::removeTeamMember(TeamSpace given, TeamMember member) {
    const TeamSpace* found = teams_.findTeam(given.id);
    if (!found) throw StateError(kTeamGone);
    const TeamSpace team = *found;
    TeamAccessState& access = teams_.access();
    if (!access.canManageTeam(team))
        throw StateError(QStringLiteral("Only an owner or administrator can remove team members."));
    const QString key = accountKey(member.email);
    const auto listed = TeamAccessPolicy::member(team, key);
    if (!listed) throw StateError(QStringLiteral("That person is no longer on this team."));
    if (key == TeamAccessPolicy::email(team.ownerEmail))
        throw StateError(QStringLiteral("The team owner cannot be removed."));
    // Administrators may remove plain members but not one another.
    if (access.teamRole(team) == u"Admin" && TeamAccessPolicy::administrator(*listed))
        throw StateError(QStringLiteral("Only the owner can remove an administrator."));
    if (TeamAccessState::isLocalTeam(team)) {
        TeamSpace next = team;
        // Removes all entries with this address, so a duplicate does not keep the person on the
        // team.
        next.members.removeIf([&](const TeamMember& m) { return TeamAccessPolicy::email(m.email) == key; });
        teams_.mirror().updateTeam(next);
        co_return;
    }
    // Sends the address as the team lists it, not the key used for comparing.
    auto removing = core_.state().serviceClient().collaborationRequest(
        teamQueryPath(QStringLiteral("/api/team-members"), team,
                      {{"email", listed->email},
                       {"actorEmail", core_.state().profile().email},
                       {"actorToken", core_.state().personalCodeToken()}}),
        QStringLiteral("DELETE"));
    co_await removing;
    auto mirroring = teams_.mirror().syncTeamWorkspaces();
    co_await mirroring;
}

// Takes the team out of the list and repairs the selection; with records, its jobs and sessions go
// too. It does not save, so the callers persist afterwards.
void TeamLifeCycle::dropTeamLocally(const QString& teamId, bool withRecords) {
    QList<TeamSpace> list = teams_.teams();
    list.removeIf([&](const TeamSpace& t) { return t.id == teamId; });
    teams_.setTeams(list);
    // Keeps the index inside the shorter list: with three teams and index 2, removing one gives
    // clamp(2, 0, 1), which is 1. The empty list is handled apart because clamp needs a lower
    // bound no greater than the upper, and the upper would be -1.
    teams_.setSelectedTeamIndex(
        list.isEmpty() ? 0 : std::clamp(teams_.selectedTeamIndex(), 0, int(list.size()) - 1));
    teams_.clearTeamSyncError(teamId);
    teams_.raiseTeamChangeRevision();
    // The areas are gathered first, so listeners hear of one change, and jobs or sessions are
    // named just when some were removed.
    Change::Areas areas = Change::Teams;
    if (withRecords) {
        if (core_.state().jobsState().removeJobsIf([&](const JobItem& j) { return j.teamId == teamId; }) > 0)
            areas |= Change::Jobs;
        if (core_.state().scheduleState().removeSessionsIf(
                [&](const ScheduleBlock& s) { return s.teamId == teamId; }) > 0)
            areas |= Change::Sessions;
    }
    core_.notifyChanged(areas);
}

// Does nothing for an unknown team or for a user who may edit the team's details. A shared team is
// dropped here after the service has removed the user; a local one is dropped directly.
QCoro::Task<void> TeamLifeCycle::leaveTeam(QString teamId) {
    const TeamSpace* found = teams_.findTeam(teamId);
    if (!found || teams_.access().canEditTeamDetails(*found)) co_return;
    const TeamSpace team = *found;
    QPointer<QObject> self(core_.context());
    if (!TeamAccessState::isLocalTeam(team)) {
        // Sent both as the member to remove and as the one who acts, since the user removes
        // themselves.
        const QString me = TeamAccessPolicy::email(core_.state().profile().email);
        try {
            auto leaving = core_.state().serviceClient().collaborationRequest(
                teamQueryPath(
                    QStringLiteral("/api/team-members"), team,
                    {{"email", me}, {"actorEmail", me}, {"actorToken", core_.state().personalCodeToken()}}),
                QStringLiteral("DELETE"));
            co_await leaving;
        } catch (const std::exception& error) {
            // Dropping the team here would hide that the service still lists the user.
            if (!self) co_return;
            teams_.setTeamSyncError(teamId, team_tasks::sentenceOf(error));
            core_.notifyChanged(Change::Teams);
            co_return;
        }
        if (!self) co_return;
    }
    // The user's jobs and sessions that refer to this team are kept.
    dropTeamLocally(teamId, false);
    team_tasks::detach(core_.context(), core_.persist());
}

// Runs deleteTeamAndWait without removing records and turns its exception into the team's sync
// error, for callers that do not handle failures themselves.
QCoro::Task<void> TeamLifeCycle::deleteTeam(QString teamId) {
    const TeamSpace* found = teams_.findTeam(teamId);
    if (!found || !teams_.access().canEditTeamDetails(*found)) co_return;
    QPointer<QObject> self(core_.context());
    try {
        auto deleting = deleteTeamAndWait(teamId, false);
        co_await deleting;
    } catch (const std::exception& error) {
        // The error is stored by team, so there is nothing to attach it to once the team has left
        // the list, for example when the save after the drop fails.
        if (!self || !teams_.findTeam(teamId)) co_return;
        teams_.setTeamSyncError(teamId, team_tasks::sentenceOf(error));
        core_.notifyChanged(Change::Teams);
    }
}

// Does the whole deletion as one change under the storage gate and lets failures reach the caller.
// The order matters: keep the jobs, delete at the service, drop the team locally, then save.
QCoro::Task<void> TeamLifeCycle::deleteTeamAndWait(QString teamId, bool withRecords) {
    auto change = core_.storageGate().mutate([this, teamId, withRecords]() -> QCoro::Task<void> {
        // Looked up inside the change, so the checks apply to the team as it is when the change
        // runs.
        const TeamSpace* found = teams_.findTeam(teamId);
        if (!found) throw StateError(kTeamGone);
        const TeamSpace team = *found;
        if (!teams_.access().canEditTeamDetails(team))
            throw StateError(QStringLiteral("Only the owner can delete a team."));
        // Taken before the first wait and handed to the check after later waits, so a deletion
        // begun in one workspace and account is not carried on in another.
        const qint64 generation = core_.workspaceGeneration();
        const QString email = TeamAccessPolicy::email(core_.state().profile().email);
        // The team's jobs exist nowhere else once the team is gone: each is kept in the
        // recovery vault first, restorable as a private copy.
        for (const JobItem& teamJob : team.jobs) {
            // A copy marked with the team's id and name, so the kept job still tells where it came
            // from after the team is gone.
            JobItem kept = teamJob;
            kept.origin = QStringLiteral("team");
            kept.teamId = team.id;
            kept.teamName = team.name;
            auto capturing = core_.state().recordRecovery().captureDeletedJobSnapshot(kept);
            co_await capturing;
        }
        // The last stop before the service is asked: an exception up to here leaves the team in
        // place, with at most some extra job snapshots kept.
        teams_.access().assertTeamOperationContext(generation, email);
        if (!TeamAccessState::isLocalTeam(team)) {
            auto deleting = core_.state().serviceClient().collaborationRequest(
                teamQueryPath(QStringLiteral("/api/team-workspaces"), team), QStringLiteral("DELETE"));
            co_await deleting;
            teams_.access().assertTeamOperationContext(generation, email);
        }
        // The team may have left the list while the request ran; then there is nothing to drop or
        // save.
        if (!teams_.findTeam(teamId)) co_return;
        dropTeamLocally(teamId, withRecords);
        QPointer<QObject> self(core_.context());
        auto written = core_.persist();
        co_await written;
        if (self) teams_.access().notifyTeamChange();
    });
    co_await change;
}
