#pragma once

// Who may do what in a team: pure answers for any address and team record. Addresses are
// compared normalised (trimmed, lower-cased); roles and statuses are read as text.

#include "records/team_records.h"

#include <QString>

#include <optional>

class TeamAccessPolicy {
public:
    TeamAccessPolicy() = delete;

    // The address trimmed and lower-cased.
    static QString email(const QString& address);
    // The role trimmed and lower-cased, "administrator" read as "admin".
    static QString normalRole(const QString& role);

    static bool owner(const TeamSpace& team, const QString& address);
    // The first listed member with the address; none for a blank address.
    static std::optional<TeamMember> member(const TeamSpace& team, const QString& address);
    static bool active(const TeamMember& member);
    // By role text alone, whatever the status.
    static bool administrator(const TeamMember& member);
    // The owner, or an active listed member.
    static bool isMember(const TeamSpace& team, const QString& address);
    // "Owner", "Admin" (an active administrator) or "Member" (everybody else).
    static QString role(const TeamSpace& team, const QString& address);
    static bool canManage(const TeamSpace& team, const QString& address);
    static bool allows(const TeamSpace& team, const QString& address, TeamPermission permission);
    static bool canEditAccess(const TeamSpace& team, const QString& actorEmail, const TeamMember& target);
    static bool canChangeRole(const TeamSpace& team, const QString& actorEmail, const TeamMember& target);
    // Throws a StateError with the sentence when the change may not be made. `role` is
    // already normalised.
    static void validateAccessChange(const TeamSpace& team, const QString& actorEmail,
                                     const TeamMember& target, const QString& role,
                                     const TeamPermissions& permissions);
};
