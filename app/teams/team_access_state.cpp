/*
 * Answers access questions for the signed-in user by passing the profile address to the policy,
 * and carries out changes to a team record. A change first passes a guard that gives the reason it
 * cannot run, then goes into the list held by the teams group, is persisted there, and is undone
 * if the write fails. A member's role and rights take a longer path: checked against what the
 * editor saw, confirmed by the service on a connected team, checked again on the newest record,
 * then committed. The code suspends at several points, so the generation and account noted
 * beforehand are compared again before local data changes.
 */
#include "teams/team_access_state.h"
#include "service/service_list_reads.h"

#include "records/errors.h"
#include "records/json_read.h"
#include "service/collaboration_protocol.h"
#include "state/app_state.h"
#include "teams/team_access_policy.h"
#include "teams/team_protocol.h"
#include "teams/teams_state.h"
#include "teams/teams_workbench_state.h"

#include <QPointer>
#include <QScopeGuard>

#include <algorithm>

namespace {

const QString kTeamGone = QStringLiteral("This team is no longer available.");
const QString kMemberGone = QStringLiteral("This person is no longer on the team.");
const QString kContextChanged =
    QStringLiteral("The active workspace changed. No further local updates were applied.");
const QString kNotConfirmed = QStringLiteral(
    "The server did not confirm these access settings. Refresh the team before making another change; no "
    "local "
    "permission override was applied.");

}  // namespace

// Read from the profile on each call, so every answer below follows the account as it is at that
// moment.
QString TeamAccessState::userEmail() const { return core_.state().profile().email; }

bool TeamAccessState::canEditTeamDetails(const TeamSpace& team) const {
    return TeamAccessPolicy::owner(team, userEmail());
}

bool TeamAccessState::canManageTeam(const TeamSpace& team) const {
    return TeamAccessPolicy::canManage(team, userEmail());
}

QString TeamAccessState::teamRole(const TeamSpace& team) const {
    return TeamAccessPolicy::role(team, userEmail());
}

// An unclaimed job, a blank account key or another person's claim ends in false before the teams
// are searched. Holding the claim is not enough: a job without a team id, or one whose team is not
// in the list, also gives false, and so does a membership that is no longer active.
bool TeamAccessState::canControlTeamJob(const JobItem& job) const {
    if (!job.claimedByEmail) return false;
    const QString me = accountKey(userEmail());
    if (me.isEmpty() || accountKey(*job.claimedByEmail) != me) return false;
    for (const TeamSpace& team : teams_.teams())
        if (job.teamId && team.id == *job.teamId && TeamAccessPolicy::isMember(team, userEmail()))
            return true;
    return false;
}

bool TeamAccessState::canUseTeamPermission(const TeamSpace& team, TeamPermission permission) const {
    return TeamAccessPolicy::allows(team, userEmail(), permission);
}

bool TeamAccessState::canInviteTeamPeople(const TeamSpace& team) const {
    return canUseTeamPermission(team, TeamPermission::invitePeople);
}

bool TeamAccessState::canEditMemberAccess(const TeamSpace& team, const TeamMember& member) const {
    return TeamAccessPolicy::canEditAccess(team, userEmail(), member);
}

bool TeamAccessState::canChangeMemberRole(const TeamSpace& team, const TeamMember& member) const {
    return TeamAccessPolicy::canChangeRole(team, userEmail(), member);
}

// A token of nothing but spaces counts as none, so such a team is handled as local and no service
// call is made for its access changes.
bool TeamAccessState::isLocalTeam(const TeamSpace& team) {
    return !team.token || team.token->trimmed().isEmpty();
}

// A local team has no server that must understand the rights, so its version number is not
// consulted. A connected team needs a version of at least 1.
bool TeamAccessState::supportsTeamMemberPermissions(const TeamSpace& team) {
    return isLocalTeam(team) || team.memberPermissionsVersion > 0;
}

// The checks run in order and the first that applies gives the sentence. For example, an active
// member of a connected team who is signed out while sync is paused reads the sign-in sentence,
// not the one about the pause. A local team skips both of those and is refused only when the
// action needs the network.
std::optional<QString> TeamAccessState::teamActionUnavailableReason(const TeamSpace& team,
                                                                    bool needsNetwork) const {
    if (core_.disposed() || core_.resetBlocksWrites())
        return QStringLiteral("The workspace is closing or being reset. Wait before trying again.");
    if (!TeamAccessPolicy::isMember(team, userEmail()))
        return QStringLiteral("Your membership is not active for this team.");
    const bool local = isLocalTeam(team);
    if (!local && !core_.state().authenticated())
        return QStringLiteral("Sign in to change this shared team. You can still browse its saved records.");
    if (!local && core_.state().workspaceSyncPaused())
        return QStringLiteral(
            "Shared-team changes are paused. Resume sync in Settings > Data & Storage > Sync & Backup.");
    if (local && needsNetwork)
        return QStringLiteral(
            "This is a local team. Invitations and sharing with other people need a connected team; nothing "
            "will be sent from this device.");
    return std::nullopt;
}

// Returns a copy, which stays as it was when the list changes later; after a wait, call this again
// for the newest record. The guard runs without the network requirement, so local teams pass it.
TeamSpace TeamAccessState::currentTeamForAction(const QString& teamId) const {
    const TeamSpace* team = teams_.findTeam(teamId);
    if (!team) throw StateError(kTeamGone);
    if (const auto reason = teamActionUnavailableReason(*team)) throw StateError(*reason);
    return *team;
}

// The address passed in must already be normalised, because only the current one is normalised
// here: a noted address with capitals or outer spaces would never match and the change would be
// refused.
void TeamAccessState::assertTeamOperationContext(qint64 generation, const QString& email) const {
    if (core_.disposed() || core_.workspaceGeneration() != generation ||
        TeamAccessPolicy::email(userEmail()) != email || core_.resetBlocksWrites())
        throw StateError(kContextChanged);
}

// The new record goes into the list before the write, because the write captures the workspace as
// it stands. The change function must return the team with the same id, since the undo finds the
// entry by that id.
QCoro::Task<void> TeamAccessState::commitTeamChange(QString teamId,
                                                    std::function<TeamSpace(const TeamSpace&)> change) {
    const qsizetype index = teams_.indexOfTeam(teamId);
    if (index < 0) throw StateError(kTeamGone);
    const TeamSpace previous = teams_.teams()[index];
    const TeamSpace next = change(previous);
    teams_.raiseTeamChangeRevision();
    QList<TeamSpace> list = teams_.teams();
    list[index] = next;
    teams_.setTeams(list);
    // Whether the entry still holds the record stored above: compared by content, since
    // nothing else in this state replaces a team with an equal copy.
    const boost::json::object stored = next.toJson();
    // The context may be destroyed while the write is awaited, so this pointer is tested before
    // the teams are touched again, on failure as on success.
    QPointer<QObject> self(core_.context());
    try {
        auto written = core_.persist();
        co_await written;
    } catch (...) {
        if (self) {
            // The position is looked up again because teams may have been added or removed during
            // the write, and the earlier index could name another team.
            const qsizetype now = teams_.indexOfTeam(teamId);
            if (now >= 0 && teams_.teams()[now].toJson() == stored) {
                QList<TeamSpace> restored = teams_.teams();
                restored[now] = previous;
                teams_.setTeams(restored);
            }
            notifyTeamChange();
        }
        // The caller still learns of the failed write, whether or not the previous record was put
        // back.
        throw;
    }
    if (self) notifyTeamChange();
}

void TeamAccessState::selectTeam(int position) {
    const auto count = static_cast<int>(teams_.teams().size());
    // With three teams, position 7 selects index 2 and position -1 selects index 0. An empty list
    // gives 0, handled apart because the clamp's upper bound would be -1, below its lower one.
    const int index = count == 0 ? 0 : std::clamp(position, 0, count - 1);
    // Opening the team already selected changes nothing: announcing it would have every page
    // that follows the teams (the inbox badge reads every activity item) work again.
    if (index == teams_.selectedTeamIndex()) return;
    teams_.setSelectedTeamIndex(index);
    core_.notifyChanged(Change::Teams);
}

std::optional<TeamSpace> TeamAccessState::selectedTeam() const {
    const auto& list = teams_.teams();
    if (list.isEmpty()) return std::nullopt;
    // The stored index is clamped again on reading, so one left beyond the end of a shortened list
    // gives the last team.
    return list[std::clamp(teams_.selectedTeamIndex(), 0, int(list.size()) - 1)];
}

void TeamAccessState::notifyTeamChange() {
    teams_.raiseTeamChangeRevision();
    core_.notifyChanged(Change::Teams);
}

// The whole check, confirmation and commit runs inside the storage gate as one change. The
// arguments are copied into the closure, so they do not depend on this call's own parameters.
QCoro::Task<void> TeamAccessState::updateTeamMemberAccess(TeamSpace team, TeamMember member,
                                                          TeamPermissions expectedPermissions,
                                                          QString expectedRole, TeamPermissions permissions,
                                                          QString role) {
    auto change = core_.storageGate().mutate([=, this]() -> QCoro::Task<void> {
        auto running =
            updateTeamMemberAccessNow(team, member, expectedPermissions, expectedRole, permissions, role);
        co_await running;
    });
    co_await change;
}

QCoro::Task<void> TeamAccessState::updateTeamMemberAccessNow(TeamSpace team, TeamMember member,
                                                             TeamPermissions expectedPermissions,
                                                             QString expectedRole,
                                                             TeamPermissions permissions, QString role) {
    // The passed team and member only supply the id and the address; the values compared and
    // changed come from the current record.
    const TeamSpace current = currentTeamForAction(team.id);
    const auto target = TeamAccessPolicy::member(current, member.email);
    if (!target) throw StateError(kMemberGone);
    const QString newRole = TeamAccessPolicy::normalRole(role);
    // Roles are compared normalised, so "Administrator" and "admin" count as the same. Any
    // difference in the rights stops the save, so settings made by someone else since the editor
    // opened are not overwritten unseen.
    if (TeamAccessPolicy::normalRole(target->role) != TeamAccessPolicy::normalRole(expectedRole) ||
        target->permissions != expectedPermissions)
        throw StateError(
            QStringLiteral("This person’s access changed while you were editing. Cancel and reopen "
                           "Manage access to use the latest settings."));
    TeamAccessPolicy::validateAccessChange(current, userEmail(), *target, newRole, permissions);
    const bool rightsChange = target->permissions != permissions;
    if (rightsChange && !supportsTeamMemberPermissions(current))
        throw StateError(
            QStringLiteral("This server has not enabled per-member permissions yet. No access "
                           "changes were saved. Existing team roles still apply."));
    // Saving unchanged settings ends here, without a request or a write.
    if (!rightsChange && TeamAccessPolicy::normalRole(target->role) == newRole) co_return;

    // Generation and address are noted before the first wait, to be compared once the service has
    // answered.
    const qint64 generation = core_.workspaceGeneration();
    const QString email = TeamAccessPolicy::email(userEmail());
    QPointer<QObject> self(core_.context());
    if (!isLocalTeam(current)) {
        teams_.beginTeamWrite();
        // Ends the team write however this block is left, including when the service call throws,
        // unless the context is gone.
        const auto ended = qScopeGuard([&] {
            if (self) teams_.endTeamWrite();
        });
        auto confirming = confirmAccessWithService(current, *target, newRole, permissions);
        co_await confirming;
        if (!self) throw StateError(kContextChanged);
        assertTeamOperationContext(generation, email);
    }
    assertTeamOperationContext(generation, email);
    // The team may have changed during the confirmation, so the member is read again and the
    // change validated against the newest record. Starting from that copy keeps the member's other
    // fields as they are now.
    const TeamSpace newest = currentTeamForAction(team.id);
    const auto newestTarget = TeamAccessPolicy::member(newest, member.email);
    if (!newestTarget) throw StateError(kMemberGone);
    TeamAccessPolicy::validateAccessChange(newest, userEmail(), *newestTarget, newRole, permissions);
    TeamMember updated = *newestTarget;
    updated.permissions = permissions;
    updated.role = newRole == u"admin" ? QStringLiteral("Admin") : QStringLiteral("Member");
    const QString key = TeamAccessPolicy::email(updated.email);
    // The change is applied by normalised address to the team as the commit finds it, not by a
    // position noted earlier.
    auto committing = commitTeamChange(team.id, [updated, key](const TeamSpace& t) {
        TeamSpace next = t;
        for (TeamMember& m : next.members)
            if (TeamAccessPolicy::email(m.email) == key) m = updated;
        return next;
    });
    co_await committing;
}

// Returns normally only when the service's own record of the member shows the requested address,
// role and, where supported, rights. An accepted request alone does not count as confirmation.
QCoro::Task<void> TeamAccessState::confirmAccessWithService(TeamSpace team, TeamMember target, QString role,
                                                            TeamPermissions permissions) {
    const bool supported = supportsTeamMemberPermissions(team);
    boost::json::object body;
    body["workspaceId"] = json_write::text(team.id);
    body["token"] = json_write::text(team.token.value_or(QString()));
    body["email"] = json_write::text(target.email);
    body["role"] = json_write::text(role);
    body["actorEmail"] = json_write::text(userEmail());
    body["actorToken"] = json_write::text(core_.state().personalCodeToken());
    // A server without per-member rights is sent the role alone. The caller has already refused a
    // change of rights there, so nothing asked for is dropped.
    if (supported) {
        body["permissionsVersion"] = 1;
        body["permissions"] = permissions.toJson();
    }
    auto patching = core_.state().serviceClient().collaborationRequest(
        QStringLiteral("/api/team-members"), QStringLiteral("PATCH"), boost::json::value(std::move(body)));
    boost::json::object reply = co_await patching;
    std::optional<boost::json::object> entry;
    if (const auto* m = reply.if_contains("member"); m && m->is_object()) {
        entry = m->get_object();
    } else {
        // A reply without a member object is settled by reading the member list back and taking
        // the first entry with the target's address.
        auto reading = readWholeServiceList(
            core_.state().serviceClient(), teamQueryPath(QStringLiteral("/api/team-members"), team),
            QStringLiteral("members"), ServiceListFollower::Order::OldestFirst);
        const boost::json::object list = co_await reading;
        if (const auto* members = list.if_contains("members"); members && members->is_array())
            for (const boost::json::value& element : members->get_array()) {
                if (!element.is_object()) continue;
                const auto* e = element.get_object().if_contains("email");
                if (e &&
                    TeamAccessPolicy::email(jsonValueText(*e)) == TeamAccessPolicy::email(target.email)) {
                    entry = element.get_object();
                    break;
                }
            }
    }
    // A missing entry, a missing key and a null value all read as empty text, which cannot match
    // the requested role.
    const auto text = [&](std::string_view key) {
        const auto* v = entry ? entry->if_contains(key) : nullptr;
        return v && !v->is_null() ? jsonValueText(*v) : QString();
    };
    bool confirmed = entry &&
                     TeamAccessPolicy::email(text("email")) == TeamAccessPolicy::email(target.email) &&
                     TeamAccessPolicy::normalRole(text("role")) == role;
    if (confirmed && supported) {
        // Rights that are absent or not an object leave the change unconfirmed, even when address
        // and role match.
        const auto* p = entry->if_contains("permissions");
        confirmed = p && p->is_object() && TeamPermissions::fromJson(*p) == permissions;
    }
    if (!confirmed) throw StateError(kNotConfirmed);
}
