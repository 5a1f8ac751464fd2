#pragma once

// What the confirmation before saving a member's access lists: the role change and each
// right the member gains or loses, in the order of the rights.

#include "records/team_records.h"

#include <QString>
#include <QStringList>

// The label of a right as the access editor shows it ("Upload documents" ...).
QString teamPermissionLabel(TeamPermission permission);

// One line per change: "Role: Member → Administrator", "Gains: Delete documents",
// "Loses: Upload documents". `role` is "admin" or "member"; rights without a flag follow the
// role's defaults. Empty when nothing changes.
QStringList memberAccessChangeLines(const TeamMember& target, const QString& role,
                                    const TeamPermissions& permissions);
