// Who may do what in a team: the pure answers for any address, and the validation of an
// access change.

#include <gtest/gtest.h>

#include "records/errors.h"
#include "team_fixtures.h"
#include "teams/team_access_policy.h"

using namespace team_test;
using P = TeamPermission;

namespace {

TEST(TeamAccessPolicy, RolesAndRightsFollowTheTable) {
    TeamSpace t = team();
    // The owner is not listed at all: still owner, member and holder of every right.
    t.members.removeFirst();
    struct {
        const char* email;
        const char* role;
        bool member, manage;
        bool rights[5];  // upload, edit, delete, folders, invite
    } cases[] = {
        {" OWNER@x.test ", "Owner", true, true, {true, true, true, true, true}},
        {"admin@x.test", "Admin", true, true, {true, true, true, true, true}},
        {"Member@X.test", "Member", true, false, {true, false, false, true, false}},
        {"invited@x.test", "Member", false, false, {false, false, false, false, false}},
        {"away-admin@x.test", "Member", false, false, {false, false, false, false, false}},
        {"stranger@x.test", "Member", false, false, {false, false, false, false, false}},
        {"  ", "Member", false, false, {false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        const QString email = QString::fromUtf8(c.email);
        SCOPED_TRACE(c.email);
        EXPECT_EQ(TeamAccessPolicy::role(t, email), QString::fromUtf8(c.role));
        EXPECT_EQ(TeamAccessPolicy::isMember(t, email), c.member);
        EXPECT_EQ(TeamAccessPolicy::canManage(t, email), c.manage);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(TeamAccessPolicy::allows(t, email, kTeamPermissions[i]), c.rights[i]) << i;
    }
    // A blank owner e-mail never makes a blank address the owner.
    t.ownerEmail.clear();
    // With the owner field empty, a plain comparison of two blank addresses would succeed, so
    // blank input has to be turned down before comparing.
    EXPECT_FALSE(TeamAccessPolicy::owner(t, QString()));
    EXPECT_FALSE(TeamAccessPolicy::member(t, QStringLiteral(" ")).has_value());
}

// Covers flags in both directions: a false flag takes away what the role gives, and a true flag
// adds what it does not. The indexes rely on the order in team(), where 1 is the administrator and
// 2 the plain member.
TEST(TeamAccessPolicy, FlagsWinOverRoleDefaults) {
    TeamSpace t = team();
    t.members[1].permissions = flags({{P::invitePeople, false}});
    t.members[2].permissions = flags({{P::deleteDocuments, true}, {P::uploadDocuments, false}});
    EXPECT_FALSE(TeamAccessPolicy::allows(t, QStringLiteral("admin@x.test"), P::invitePeople));
    EXPECT_TRUE(TeamAccessPolicy::allows(t, QStringLiteral("member@x.test"), P::deleteDocuments));
    EXPECT_FALSE(TeamAccessPolicy::allows(t, QStringLiteral("member@x.test"), P::uploadDocuments));
}

// Editing access and changing a role are separate questions. An administrator may edit the flags
// of a member, even an invited one, but in this table changing a role is left to the owner.
TEST(TeamAccessPolicy, WhoEditsWhoseAccess) {
    const TeamSpace t = team();
    // Dereferences the optional without a check, so the address must be listed in the team.
    // Members who are not active are found too: member() looks up the record, while isMember()
    // also asks for an active status.
    const auto target = [&](const char* email) {
        return *TeamAccessPolicy::member(t, QString::fromUtf8(email));
    };
    struct {
        const char* actor;
        const char* target;
        bool edit, role;
    } cases[] = {
        {"owner@x.test", "member@x.test", true, true},
        {"owner@x.test", "admin@x.test", true, true},
        {"owner@x.test", "owner@x.test", false, false},  // nobody edits the owner
        {"admin@x.test", "member@x.test", true, false},
        {"admin@x.test", "admin@x.test", false, false},       // nor themselves
        {"admin@x.test", "away-admin@x.test", false, false},  // an administrator by role text
        {"admin@x.test", "invited@x.test", true, false},
        {"member@x.test", "invited@x.test", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.actor) + " -> " + c.target);
        EXPECT_EQ(TeamAccessPolicy::canEditAccess(t, QString::fromUtf8(c.actor), target(c.target)), c.edit);
        EXPECT_EQ(TeamAccessPolicy::canChangeRole(t, QString::fromUtf8(c.actor), target(c.target)), c.role);
    }
    // A record that looks valid but whose address is not in the team. Even the owner is refused,
    // so the target is checked against the team's own list and not taken from the record passed
    // in.
    TeamMember unlisted = target("member@x.test");
    unlisted.email = QStringLiteral("gone@x.test");
    EXPECT_FALSE(TeamAccessPolicy::canEditAccess(t, QStringLiteral("owner@x.test"), unlisted));
}

// validateAccessChange reports a refusal by throwing StateError and returns normally when the
// change is allowed. The test turns both into a string, where empty means valid, and compares it
// with the table.
TEST(TeamAccessPolicy, ValidateAccessChange) {
    TeamSpace t = team();
    // This flag separates the two granting cases: the administrator still holds edit through the
    // role and may pass it on, but no longer holds delete, so granting that fails. It must be set
    // before the copies below are taken.
    t.members[1].permissions = flags({{P::deleteDocuments, false}});  // the admin lacks delete
    const TeamMember plain = *TeamAccessPolicy::member(t, QStringLiteral("member@x.test"));
    const TeamMember admin = *TeamAccessPolicy::member(t, QStringLiteral("admin@x.test"));
    const QString notAllowed = QStringLiteral(
        "Only the owner can manage administrators. Administrators can manage members, not themselves or the "
        "owner.");
    const QString roleOwner = QStringLiteral("Only the owner can grant or remove administrator access.");
    const QString cannotGrant = QStringLiteral("You cannot grant a permission you do not have.");
    // The target's current role and the requested one are both judged. "owner" is refused even
    // when the owner asks, since it is not a role to hand out, and an administrator may not demote
    // themselves, which gives notAllowed and not the message about granting administrator access.
    struct {
        const char* actor;
        TeamMember target;
        const char* role;
        TeamPermissions permissions;
        QString failure;  // empty: valid
    } cases[] = {
        {"owner@x.test", plain, "admin", {}, {}},
        {"owner@x.test", plain, "member", flags({{P::deleteDocuments, true}}), {}},
        {"owner@x.test", plain, "owner", {}, QStringLiteral("Choose Member or Administrator.")},
        {"admin@x.test", plain, "admin", {}, roleOwner},
        {"admin@x.test", plain, "member", flags({{P::editDocuments, true}}), {}},
        {"admin@x.test", plain, "member", flags({{P::deleteDocuments, true}}), cannotGrant},
        // Taking a right away needs no right of one's own.
        {"admin@x.test", plain, "member", flags({{P::uploadDocuments, false}}), {}},
        {"admin@x.test", admin, "member", {}, notAllowed},
        {"member@x.test", plain, "member", {}, notAllowed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.actor) + " " + c.role);
        // Starts empty for each case, so a change that passes without throwing compares equal to
        // an empty expected failure.
        QString failure;
        try {
            TeamAccessPolicy::validateAccessChange(t, QString::fromUtf8(c.actor), c.target,
                                                   QString::fromUtf8(c.role), c.permissions);
        } catch (const StateError& e) {
            failure = e.message();
        }
        EXPECT_EQ(failure, c.failure);
    }
    // Spaces, letter case and the long form all reduce to "admin". This is the form for comparing,
    // while role() answers with the capitalised "Admin".
    EXPECT_EQ(TeamAccessPolicy::normalRole(QStringLiteral(" Administrator ")), QStringLiteral("admin"));
}

}  // namespace
