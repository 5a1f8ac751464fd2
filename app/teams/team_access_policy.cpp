/*
 * Answers who may act in a team from the team record and an address, without keeping state. The
 * owner is recognised by the team's owner address and passes before the member list is read, so an
 * owner's own entry, status or flags cannot reduce their rights. Others need a listed entry with a
 * known active status, after which role and permission flags decide. The validation builds on
 * these answers and reports the first broken rule as an exception.
 */
#include "teams/team_access_policy.h"

#include "records/account_key.h"
#include "records/errors.h"

#include <array>

namespace {

constexpr std::array<QStringView, 10> kActiveStatuses = {
    u"available", u"active", u"accepted",       u"online",   u"offline",
    u"away",      u"busy",   u"do not disturb", u"in focus", u"in a session"};

// Whether a member holds a right under a role class, flags first, as the access editor shows it.
bool holds(const TeamPermissions& permissions, TeamPermission permission, bool admin) {
    // A set flag wins over the role, so an explicit false takes a right away even from an
    // administrator. With no flag, an administrator holds the right, and a member holds just
    // uploading and folder management.
    if (const auto set = permissions.flag(permission)) return *set;
    return admin || permission == TeamPermission::uploadDocuments ||
           permission == TeamPermission::manageFolders;
}

}  // namespace

QString TeamAccessPolicy::email(const QString& address) { return accountKey(address); }

QString TeamAccessPolicy::normalRole(const QString& role) {
    const QString normal = role.trimmed().toLower();
    return normal == u"administrator" ? QStringLiteral("admin") : normal;
}

bool TeamAccessPolicy::owner(const TeamSpace& team, const QString& address) {
    const QString normal = email(address);
    // Without the blank test, an empty address would own a team whose owner address is empty.
    return !normal.isEmpty() && normal == email(team.ownerEmail);
}

std::optional<TeamMember> TeamAccessPolicy::member(const TeamSpace& team, const QString& address) {
    const QString normal = email(address);
    if (normal.isEmpty()) return std::nullopt;
    for (const TeamMember& m : team.members)
        if (email(m.email) == normal) return m;
    return std::nullopt;
}

bool TeamAccessPolicy::active(const TeamMember& m) {
    const QString status = m.status.trimmed().toLower();
    // The whole status must match an entry after trimming and lower-casing, so an unknown or empty
    // status counts as inactive.
    for (QStringView known : kActiveStatuses)
        if (status == known) return true;
    return false;
}

bool TeamAccessPolicy::administrator(const TeamMember& m) { return normalRole(m.role) == u"admin"; }

bool TeamAccessPolicy::isMember(const TeamSpace& team, const QString& address) {
    if (owner(team, address)) return true;
    const auto m = member(team, address);
    return m && active(*m);
}

QString TeamAccessPolicy::role(const TeamSpace& team, const QString& address) {
    if (owner(team, address)) return QStringLiteral("Owner");
    const auto m = member(team, address);
    if (m && active(*m) && administrator(*m)) return QStringLiteral("Admin");
    return QStringLiteral("Member");
}

bool TeamAccessPolicy::canManage(const TeamSpace& team, const QString& address) {
    if (!isMember(team, address)) return false;
    const QString r = role(team, address);
    return r == u"Owner" || r == u"Admin";
}

bool TeamAccessPolicy::allows(const TeamSpace& team, const QString& address, TeamPermission permission) {
    if (owner(team, address)) return true;
    const auto m = member(team, address);
    if (!m || !active(*m)) return false;
    return m->permissions.allows(permission, administrator(*m));
}

bool TeamAccessPolicy::canEditAccess(const TeamSpace& team, const QString& actorEmail,
                                     const TeamMember& target) {
    // The target is looked up again by address, so the rules below judge the role listed in the
    // team and not the one in the caller's copy.
    const auto listed = member(team, target.email);
    if (!listed) return false;
    if (email(listed->email) == email(team.ownerEmail)) return false;
    // Nobody edits their own access, and this comes before the owner's pass below.
    if (email(actorEmail) == email(listed->email)) return false;
    if (owner(team, actorEmail)) return true;
    // An administrator may edit plain members but not fellow administrators.
    if (canManage(team, actorEmail)) return !administrator(*listed);
    return false;
}

bool TeamAccessPolicy::canChangeRole(const TeamSpace& team, const QString& actorEmail,
                                     const TeamMember& target) {
    return owner(team, actorEmail) && canEditAccess(team, actorEmail, target);
}

void TeamAccessPolicy::validateAccessChange(const TeamSpace& team, const QString& actorEmail,
                                            const TeamMember& target, const QString& newRole,
                                            const TeamPermissions& permissions) {
    if (!canEditAccess(team, actorEmail, target))
        throw StateError(
            QStringLiteral("Only the owner can manage administrators. Administrators can "
                           "manage members, not themselves or the owner."));
    if (newRole != u"admin" && newRole != u"member")
        throw StateError(QStringLiteral("Choose Member or Administrator."));
    const bool targetAdmin = administrator(target);
    const QString currentClass = targetAdmin ? QStringLiteral("admin") : QStringLiteral("member");
    // Compared as classes, so a stored "Administrator" and a new "admin" are no role change and
    // need no owner.
    if (newRole != currentClass && !canChangeRole(team, actorEmail, target))
        throw StateError(QStringLiteral("Only the owner can grant or remove administrator access."));
    if (owner(team, actorEmail)) return;
    // Just the rights being gained are checked. An administrator whose deleteDocuments flag is
    // false cannot give that right to a member, yet can save other changes for a member who
    // already holds it.
    for (TeamPermission permission : kTeamPermissions) {
        const bool now = holds(target.permissions, permission, targetAdmin);
        const bool after = holds(permissions, permission, newRole == u"admin");
        if (!now && after && !allows(team, actorEmail, permission))
            throw StateError(QStringLiteral("You cannot grant a permission you do not have."));
    }
}
