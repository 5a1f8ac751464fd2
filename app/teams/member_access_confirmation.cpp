/*
 * Compares a member's stored role and rights with a proposed set and turns the differences into
 * lines of text. Each side is first resolved to yes-or-no answers under its own role, so a role
 * change alone can also produce rights lines. Nothing is saved or refused here.
 */
#include "teams/member_access_confirmation.h"

#include "teams/team_access_policy.h"

namespace {

bool holds(const TeamPermissions& permissions, TeamPermission permission, bool admin) {
    return permissions.allows(permission, admin);
}

QString roleLabel(bool admin) { return admin ? QStringLiteral("Administrator") : QStringLiteral("Member"); }

}  // namespace

QString teamPermissionLabel(TeamPermission permission) {
    switch (permission) {
        case TeamPermission::uploadDocuments:
            return QStringLiteral("Upload documents");
        case TeamPermission::editDocuments:
            return QStringLiteral("Edit documents");
        case TeamPermission::deleteDocuments:
            return QStringLiteral("Delete documents");
        case TeamPermission::manageFolders:
            return QStringLiteral("Manage folders");
        case TeamPermission::invitePeople:
            return QStringLiteral("Invite people");
    }
    return {};
}

QStringList memberAccessChangeLines(const TeamMember& target, const QString& role,
                                    const TeamPermissions& permissions) {
    const bool wasAdmin = TeamAccessPolicy::administrator(target);
    const bool admin = TeamAccessPolicy::normalRole(role) == u"admin";
    QStringList lines;
    if (wasAdmin != admin)
        lines << QStringLiteral("Role: ") + roleLabel(wasAdmin) + QStringLiteral(" → ") + roleLabel(admin);
    // Effective rights are compared, not raw flags. A right that goes from unset to a flag equal
    // to its role's default reads the same on both sides and adds no line.
    for (TeamPermission permission : kTeamPermissions) {
        const bool before = holds(target.permissions, permission, wasAdmin);
        const bool after = holds(permissions, permission, admin);
        if (before != after)
            lines << (after ? QStringLiteral("Gains: ") : QStringLiteral("Loses: ")) +
                         teamPermissionLabel(permission);
    }
    return lines;
}
