/*
 * Builds in-memory team records that the tests share, with no storage or service behind them.
 * team() puts its members together with member() and sets rights through flags(), and the callers
 * then alter the returned copy to suit their case. Tests address members by position, so the order
 * in the list is part of what they rely on.
 */
#pragma once

// Small teams for the team tests, built from records.

#include "records/team_records.h"

#include <QString>

namespace team_test {

inline TeamMember member(const QString& email, const QString& role = QStringLiteral("Member"),
                         const QString& status = QStringLiteral("Available"),
                         TeamPermissions permissions = {}) {
    TeamMember m;
    m.id = QStringLiteral("member-") + email;
    m.name = email.section(QLatin1Char('@'), 0, 0);
    m.email = email;
    m.role = role;
    m.status = status;
    m.permissions = permissions;
    return m;
}

inline TeamPermissions flags(std::initializer_list<std::pair<TeamPermission, bool>> set) {
    TeamPermissions p;
    // withValue returns a changed copy, so the result has to be assigned back or the flag would be
    // lost.
    for (const auto& [permission, value] : set) p = p.withValue(permission, value);
    return p;
}

// owner@x.test owns it; admin@x.test is an active administrator, member@x.test an active
// member, invited@x.test an invited one, away-admin@x.test an administrator on leave.
inline TeamSpace team(const QString& id = QStringLiteral("team-1")) {
    TeamSpace t;
    t.id = id;
    t.name = QStringLiteral("Site Safety");
    t.description = QStringLiteral("Inspections");
    t.ownerEmail = QStringLiteral("owner@x.test");
    // The owner must stay first, the administrator second and the plain member third, as tests use
    // these indexes.
    t.members = {member(QStringLiteral("owner@x.test"), QStringLiteral("Owner")),
                 member(QStringLiteral("admin@x.test"), QStringLiteral("Admin")),
                 member(QStringLiteral("member@x.test")),
                 member(QStringLiteral("invited@x.test"), QStringLiteral("Member"), QStringLiteral("Invited"),
                        flags({{TeamPermission::editDocuments, true}})),
                 member(QStringLiteral("away-admin@x.test"), QStringLiteral("administrator"),
                        QStringLiteral("Removed"))};
    return t;
}

}  // namespace team_test
