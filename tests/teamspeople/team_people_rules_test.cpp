// The People tab's rules over records: labels, rows, the heading, the member menu, the
// inspector layout, the access editor's boxes, a member's next session and the week preview.

#include <gtest/gtest.h>

#include "../teams/team_fixtures.h"
#include "teams/team_people_rules.h"

using namespace teampeople;
using team_test::flags;
using team_test::member;

// Checks pure rules by giving them team records and comparing labels, lists, flags and numbers,
// with no state or view behind them. Most tests start from the shared team fixture and refer to
// its members by index: owner, administrator, plain member, invited member and an administrator
// who is not active, in that order. Tests that need more people append them, which leaves those
// indexes as they are. Cases with many inputs are tables run by a loop that prints the failing
// row. The printer lets gtest show a QString as quoted text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

TEST(TeamPeopleRules, StatusAndRoleLabels) {
    // Spaces and letter case are ignored, and an empty status counts as active. A word without a
    // label of its own is shown with a capital first letter, so "do not disturb" becomes "Do not
    // disturb".
    const struct {
        const char* status;
        const char* label;
    } statuses[] = {{"Invited", "Pending"},  {" pending ", "Pending"},
                    {"accepted", "Active"},  {"ACTIVE", "Active"},
                    {"Available", "Active"}, {"", "Active"},
                    {"expired", "Expired"},  {"Failed", "Failed"},
                    {"online", "Online"},    {"do not disturb", "Do not disturb"}};
    for (const auto& row : statuses)
        EXPECT_EQ(membershipStatus(member(QStringLiteral("a@x.test"), QStringLiteral("Member"),
                                          QString::fromLatin1(row.status))),
                  QString::fromLatin1(row.label))
            << row.status;

    const TeamSpace team = team_test::team();
    // The owner shows "Owner" whatever the stored role; an administrator who is not active
    // still shows "Administrator".
    EXPECT_EQ(memberRole(team, member(QStringLiteral(" Owner@X.test "), QStringLiteral("Member"))), "Owner");
    EXPECT_EQ(memberRole(team, team.members[4]), "Administrator");
    EXPECT_EQ(memberRole(team, member(QStringLiteral("p@x.test"), QStringLiteral("Admin"),
                                      QStringLiteral("Invited"))),
              "Administrator");
    EXPECT_EQ(memberRole(team, team.members[2]), "Member");
}

TEST(TeamPeopleRules, RowsFollowSearchAndFiltersAndTheHeadingCountsActiveMembers) {
    TeamSpace team = team_test::team();
    // Lands at index 5, after the five members of the fixture.
    team.members << member(QStringLiteral("busy@x.test"), QStringLiteral("Member"), QStringLiteral("online"));
    // Joins the addresses in the order returned, so the comparisons check the order of the rows as
    // well as which ones are kept.
    const auto emails = [&](const QString& query, const QString& role, const QString& status) {
        QStringList out;
        for (const TeamMember& m : filteredMembers(team, query, role, status)) out << m.email;
        return out.join(u',');
    };
    EXPECT_EQ(emails({}, kAllRoles, kAllStatuses),
              "owner@x.test,admin@x.test,member@x.test,invited@x.test,away-admin@x.test,busy@x.test");
    EXPECT_EQ(emails(QStringLiteral("  ADMIN "), kAllRoles, kAllStatuses), "admin@x.test,away-admin@x.test");
    // The role filter does not look at the status, so the inactive administrator is listed too.
    EXPECT_EQ(emails({}, QStringLiteral("Administrator"), kAllStatuses), "admin@x.test,away-admin@x.test");
    EXPECT_EQ(emails({}, QStringLiteral("Owner"), kAllStatuses), "owner@x.test");
    // "online" is its own label: not active, and only "All statuses" shows it.
    EXPECT_EQ(emails({}, kAllRoles, QStringLiteral("Active")), "owner@x.test,admin@x.test,member@x.test");
    // The inactive administrator is in neither this list nor the active one, so the two filters
    // together do not cover the team.
    EXPECT_EQ(emails({}, kAllRoles, QStringLiteral("Pending")), "invited@x.test");
    EXPECT_EQ(emails(QStringLiteral("nobody"), kAllRoles, kAllStatuses), "");

    // The heading splits the team only into active and the rest: of six members three are active,
    // and the invited one, the inactive administrator and the online one make up the "3 pending",
    // although the Pending filter finds one.
    EXPECT_EQ(peopleSubtitle(team), "3 members with access to Site Safety. 3 pending invitations.");
    TeamSpace alone;
    alone.name = QStringLiteral("Crew");
    alone.ownerEmail = QStringLiteral("o@x.test");
    alone.members = {member(QStringLiteral("o@x.test"))};
    // With nobody pending the second sentence is dropped rather than saying zero, and a single
    // member gets the singular.
    EXPECT_EQ(peopleSubtitle(alone), "1 member with access to Crew.");
    EXPECT_EQ(countLabel(0, QStringLiteral("job")), "0 jobs");
    // The plural is passed in because adding an "s" at the end of this phrase would give the wrong
    // word.
    EXPECT_EQ(countLabel(2, QStringLiteral("job awaiting review"), QStringLiteral("jobs awaiting review")),
              "2 jobs awaiting review");
}

TEST(TeamPeopleRules, AssignedWorkIsTheClaimedJobsOfAnyStatus) {
    TeamSpace team = team_test::team();
    JobItem done;
    done.id = QStringLiteral("j1");
    // The copies made below inherit this status, so no job in the test is open, and the claimed
    // one must still be counted.
    done.status = QStringLiteral("archived");
    // The claim is matched without regard to surrounding spaces or letter case.
    done.claimedByEmail = QStringLiteral(" Member@X.test ");
    JobItem other = done;
    other.id = QStringLiteral("j2");
    other.claimedByEmail = QStringLiteral("admin@x.test");
    JobItem open = done;
    open.id = QStringLiteral("j3");
    // No claim at all, which is different from a claim by an empty address.
    open.claimedByEmail.reset();
    team.jobs = {done, other, open};
    EXPECT_EQ(assignedJobs(team, team.members[2]).size(), 1);
    // A member without an address must not be matched with the unclaimed job.
    EXPECT_EQ(assignedJobs(team, member(QString())).size(), 0);
}

TEST(TeamPeopleRules, MemberActionsFollowWhoIsAskingAndAboutWhom) {
    TeamSpace team = team_test::team();
    // Append before the references below are taken: growing the list can move its elements and
    // leave earlier references dangling. The new members get indexes 5 and 6.
    team.members << member(QStringLiteral("busy@x.test"), QStringLiteral("Member"), QStringLiteral("online"))
                 << member(QStringLiteral("admin2@x.test"), QStringLiteral("Administrator"));
    const TeamMember& owner = team.members[0];
    const TeamMember& admin = team.members[1];
    const TeamMember& plain = team.members[2];
    const TeamMember& invited = team.members[3];
    const TeamMember& busy = team.members[5];
    const QString ownerEmail = QStringLiteral("owner@x.test");
    const QString adminEmail = QStringLiteral("admin@x.test");

    // Turns the five flags into fixed positions, for access, role, invitation, removal and
    // message, with a dash for what is not offered. "A--XM" is then everything except the role and
    // the resend.
    const auto text = [](const MemberActions& a) {
        return QStringLiteral("%1%2%3%4%5")
            .arg(a.editAccess ? "A" : "-", a.changeRole ? "R" : "-", a.resend ? "I" : "-",
                 a.remove ? "X" : "-", a.message ? "M" : "-");
    };
    // Nobody acts on the owner or on their own row beyond viewing.
    EXPECT_EQ(text(memberActions(team, adminEmail, owner, false)), "----M");
    // On their own row people do not even get the message action, while an administrator keeps it
    // on the owner's row.
    EXPECT_EQ(text(memberActions(team, ownerEmail, owner, false)), "-----");
    EXPECT_EQ(text(memberActions(team, adminEmail, admin, false)), "-----");
    // The owner does everything to an active member; an administrator all but the role.
    EXPECT_EQ(text(memberActions(team, ownerEmail, plain, false)), "AR-XM");
    // Compared with the owner's "AR-XM", only the role change is missing.
    EXPECT_EQ(text(memberActions(team, adminEmail, plain, false)), "A--XM");
    // An administrator on another administrator: nothing beyond viewing.
    EXPECT_EQ(text(memberActions(team, adminEmail, team.members[6], false)), "----M");
    // ... and a pending one only the resend.
    EXPECT_EQ(text(memberActions(team, adminEmail, team.members[4], false)), "--I--");
    // A pending invitation can be resent, unless the team cannot reach the service.
    EXPECT_EQ(text(memberActions(team, ownerEmail, invited, false)), "ARIX-");
    // The last argument takes away the resend and nothing else: "ARIX-" becomes "AR-X-".
    EXPECT_EQ(text(memberActions(team, ownerEmail, invited, true)), "AR-X-");
    // A presence word other than the active ones is not "Active": no message, resend offered.
    EXPECT_EQ(text(memberActions(team, ownerEmail, busy, false)), "ARIX-");
    // A plain member cannot invite.
    EXPECT_EQ(text(memberActions(team, QStringLiteral("member@x.test"), invited, false)), "-----");
}

TEST(TeamPeopleRules, InspectorIsWideOrNarrowByScaledWidth) {
    // The panel is 416 at scale 1, does not shrink at 0.9, and stops growing at 416 × 1.2 = 499.2,
    // which also holds at 1.8 and 3.0. It is never wider than the space, as the 300 row shows. A
    // larger scale needs more width to be wide: 1200 is enough at 1.0 but not at 1.2. That need is
    // bounded as well, since 1800 is too narrow at 1.8 while 2160 is enough at 3.0.
    const struct {
        double width, scale;
        bool wide;
        double panel;
    } cases[] = {
        {1200, 1.0, true, 416},    {1200, 1.2, false, 499.2}, {2000, 1.8, true, 499.2},
        {1800, 1.8, false, 499.2}, {1100, 0.9, true, 416},    {1099, 1.0, false, 416},
        {300, 1.0, false, 300},    {2160, 3.0, true, 499.2},
    };
    for (const auto& c : cases) {
        const InspectorLayout layout = inspectorLayout(c.width, c.scale);
        EXPECT_EQ(layout.wide, c.wide) << c.width << " at " << c.scale;
        // 499.2 has no exact binary form, so the comparison allows the last few bits to differ.
        EXPECT_DOUBLE_EQ(layout.panelWidth, c.panel) << c.width << " at " << c.scale;
    }
}

TEST(TeamPeopleRules, AccessBoxesShowRoleDefaultsAndNeverGrantWhatTheUserLacks) {
    // No flag is set here, so the answers in the first table come from the role alone.
    const TeamPermissions none;
    const struct {
        TeamPermission right;
        const char* role;
        bool checked;
    } defaults[] = {{TeamPermission::uploadDocuments, "member", true},
                    {TeamPermission::manageFolders, "member", true},
                    {TeamPermission::editDocuments, "member", false},
                    {TeamPermission::invitePeople, "member", false},
                    {TeamPermission::deleteDocuments, "admin", true}};
    for (const auto& row : defaults)
        EXPECT_EQ(accessBoxChecked(none, row.right, QString::fromLatin1(row.role)), row.checked)
            << teamPermissionName(row.right).toStdString() << " " << row.role;
    // A set flag wins over the role, also when it equals the default.
    EXPECT_FALSE(accessBoxChecked(flags({{TeamPermission::uploadDocuments, false}}),
                                  TeamPermission::uploadDocuments, QStringLiteral("admin")));
    // The flag also works in the granting direction: a plain member does not get deletion from the
    // role, as the administrator does.
    EXPECT_TRUE(accessBoxChecked(flags({{TeamPermission::deleteDocuments, true}}),
                                 TeamPermission::deleteDocuments, QStringLiteral("member")));

    // supported, mayEdit, writable, saving, owner, holds, checked -> enabled
    const struct {
        // Filled by position with seven bools in the order given above. Swapping two fields of the
        // type would still compile and silently change what the rows mean.
        AccessBoxInputs in;
        bool enabled;
        const char* why;
    } rules[] = {
        {{true, true, true, false, true, false, false}, true, "the owner gives anything"},
        {{true, true, true, false, false, true, false}, true, "a right the user holds"},
        {{true, true, true, false, false, false, true}, true, "a right the user lacks can be taken away"},
        {{true, true, true, false, false, false, false}, false, "but never given"},
        {{false, true, true, false, true, true, true}, false, "no individual rights on this team"},
        {{true, false, true, false, true, true, true}, false, "the user may no longer edit"},
        {{true, true, false, false, true, true, true}, false, "the team cannot be written"},
        {{true, true, true, true, true, true, true}, false, "a save runs"},
    };
    // The first four inputs are gates: unsupported, not allowed to edit, not writable or saving
    // each disable the box, even for the owner. Past them it is enough to be the owner, to hold
    // the right, or to find the box checked. So a user who lacks a right can clear it for someone
    // else but cannot set it.
    for (const auto& rule : rules) EXPECT_EQ(accessBoxEnabled(rule.in), rule.enabled) << rule.why;
}

TEST(TeamPeopleRules, UpcomingSessionIsTheMembersFirstFromToday) {
    const TeamSpace team = team_test::team();
    const QDate today(2026, 3, 10);
    // Builds a half-hour session of the fixture's team in March 2026. The title repeats the id,
    // and the list of people is needed only for the "selected" audience.
    const auto session = [&](const char* id, int day, int start, const char* audience,
                             QStringList people = {}) {
        ScheduleBlock s;
        s.id = QString::fromLatin1(id);
        s.title = s.id;
        s.date = RecordTime::fromLocal(2026, 3, day);
        s.startMinutes = start;
        s.durationMinutes = 30;
        s.teamId = team.id;
        s.personalAudience = QString::fromLatin1(audience);
        s.participantEmails = people;
        return s;
    };
    ScheduleBlock otherTeam = session("other-team", 10, 60, "all");
    // It starts at minute 60 today, before "today-late", so it would be the administrator's answer
    // if the team were not compared.
    otherTeam.teamId = QStringLiteral("team-2");
    // The list is deliberately out of order, with the session of the 12th before the late one of
    // the 10th. The result must be the earliest by date and start, not the first that fits.
    const QList<ScheduleBlock> sessions = {
        session("yesterday", 9, 600, "all"),
        session("later", 12, 480, "all"),
        otherTeam,
        session("earlier-today", 10, 30, "selected", {QStringLiteral("MEMBER@x.test")}),
        session("nobody", 10, 0, "none"),
        session("today-late", 10, 900, "all"),
    };
    // A session that ended earlier today still counts; the recipients decide who is in it.
    EXPECT_EQ(upcomingSession(sessions, team, QStringLiteral(" member@x.test"), today)->id, "earlier-today");
    // The administrator is not among the selected people, and the session at minute 0 is for
    // nobody, so the one at minute 900 is the first left.
    EXPECT_EQ(upcomingSession(sessions, team, QStringLiteral("admin@x.test"), today)->id, "today-late");
    // Only active members receive the sessions meant for "all".
    EXPECT_FALSE(upcomingSession(sessions, team, QStringLiteral("invited@x.test"), today).has_value());
    // An empty address belongs to no member and gets nothing, even from sessions meant for
    // everyone.
    EXPECT_FALSE(upcomingSession(sessions, team, QString(), today).has_value());
}

// The blocks are derived from the id, so a member sees the same picture every time, and changing
// the arithmetic changes these numbers. The 726 named below is the sum of the character codes: 109
// + 101 + 109 + 98 + 101 + 114 + 45 + 49.
TEST(TeamPeopleRules, WeekPreviewOfAnIdIsFixed) {
    struct Day {
        int top, height;
        bool second;
        int secondTop, secondHeight;
    };
    const auto check = [](const QString& id, int dayHeight, const QList<Day>& expected) {
        const QList<WeekPreviewDay> days = memberWeekPreview(id, dayHeight);
        // An ASSERT leaves only the function it stands in, so a wrong size ends this lambda before
        // the indexing below, while the rest of the test goes on.
        ASSERT_EQ(days.size(), 5);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(id.toStdString() + " day " + std::to_string(i));
            EXPECT_EQ(days[i].firstTop, expected[i].top);
            EXPECT_EQ(days[i].firstHeight, expected[i].height);
            EXPECT_EQ(days[i].second, expected[i].second);
            // Without a second block its top and height are not compared; the zeros in those rows
            // are fillers.
            if (expected[i].second) {
                EXPECT_EQ(days[i].secondTop, expected[i].secondTop);
                EXPECT_EQ(days[i].secondHeight, expected[i].secondHeight);
            }
        }
    };
    // "member-1" sums to 726.
    check(QStringLiteral("member-1"), 200,
          {{30, 31, false, 0, 0},
           {15, 38, true, 73, 35},
           {26, 45, true, 84, 21},
           {11, 28, false, 0, 0},
           {22, 35, true, 72, 27}});
    // The empty id: Monday's first block at 6, 25 high; second blocks on Tue, Wed and Fri.
    const QList<WeekPreviewDay> empty = memberWeekPreview(QString(), 200);
    // An id without characters still gives a complete week instead of being refused.
    EXPECT_EQ(empty[0].firstTop, 6);
    EXPECT_EQ(empty[0].firstHeight, 25);
    QList<bool> seconds;
    for (const WeekPreviewDay& d : empty) seconds << d.second;
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(seconds, (QList<bool>{false, true, true, false, true}));
    // A short day area: the second block never starts lower than 24 above the bottom.
    for (const WeekPreviewDay& d : memberWeekPreview(QStringLiteral("member-1"), 90))
        if (d.second) {
            // The limit is 66 here. With a height of 200 the same id places its second blocks at
            // 73, 84 and 72, which would all lie beyond it.
            EXPECT_LE(d.secondTop, 90 - 24);
        }
}

}  // namespace
