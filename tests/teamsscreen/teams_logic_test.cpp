// The Teams page's rules without a window: initials and display names, count texts, status
// tones, the kit's thresholds and table height, the landing's selection and rail, and the
// screen state's opening, tabs, listener and action runner.

#include <gtest/gtest.h>

#include <QColor>
#include <QSignalSpy>
#include <QTest>

#include "records/errors.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "teams/team_avatars.h"
#include "teams/team_tab_kit.h"
#include "teams/teams_landing.h"
#include "teams/teams_screen_state.h"
#include "support/view_test.h"

#include <QCoro/QCoroTimer>

using brelt::test::await;

namespace {

// The id is built from the email, so members with different emails get different ids without the
// caller choosing one. Statuses and roles go in exactly as given, with their case and spaces,
// because several tests depend on how untidy values are read.
TeamMember member(const QString& name, const QString& email, const QString& status = QStringLiteral("Active"),
                  const QString& role = QStringLiteral("Member")) {
    TeamMember m;
    m.id = QStringLiteral("m-") + email;
    m.name = name;
    m.email = email;
    m.status = status;
    m.role = role;
    return m;
}

// The id doubles as the title, and both the claim and the due date stay unset. A job made here
// therefore counts as unclaimed until the test fills in claimedByEmail, and falls outside the due
// count until it gets a dueDate.
JobItem teamJob(const QString& id, const QString& status = QStringLiteral("ready")) {
    JobItem j;
    j.id = id;
    j.title = id;
    j.status = status;
    j.origin = QStringLiteral("team");
    return j;
}

// Dates are relative to the current day because the rail is asked about QDate::currentDate(). The
// late hour makes the tests tell calendar days from elapsed time: a job due in six days at 23:30
// is usually more than six times 24 hours away, yet must still count as six days.
RecordTime dayFromToday(int days) {
    const QDate d = QDate::currentDate().addDays(days);
    return RecordTime::fromLocal(d.year(), d.month(), d.day(), 23, 30);
}

TEST(TeamAvatars, InitialsAndDisplayNames) {
    struct Case {
        const char* name;
        const char* expected;
    };
    // Runs of spaces separate words and the first two words give the letters, so "north   site
    // safety" yields NS. A blank name yields T. The last case needs both UTF-8 decoding and
    // Unicode upper-casing to turn é into É.
    for (const Case& c : std::initializer_list<Case>{
             {"  north   site  safety ", "NS"}, {"", "T"}, {"   ", "T"}, {"crew", "C"}, {"élan vital", "ÉV"}})
        EXPECT_EQ(teamInitials(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;

    struct MemberCase {
        const char* name;
        const char* email;
        const char* display;
        const char* initials;
    };
    // The fallback goes from the trimmed name to the part of the email before the @, then to "Team
    // member". Spaces inside a name are kept for display. A dot in an email does not split words,
    // so "sam.lee" gives the single initial S.
    for (const MemberCase& c : std::initializer_list<MemberCase>{
             {"  Dana  Kerr ", "dana@x.test", "Dana  Kerr", "DK"},
             {"", "sam.lee@x.test", "sam.lee", "S"},
             {" ", "  rowan@x.test ", "rowan", "R"},
             {"", "@x.test", "Team member", "TM"},
             {"", "no-at-sign", "Team member", "TM"},
         }) {
        const TeamMember m = member(QString::fromUtf8(c.name), QString::fromUtf8(c.email));
        EXPECT_EQ(memberDisplayName(m), QString::fromUtf8(c.display)) << c.email;
        EXPECT_EQ(memberInitials(m), QString::fromUtf8(c.initials)) << c.email;
    }
}

TEST(TeamAvatars, PhotoSourcesAndBrokenData) {
    AccountProfile me;
    me.email = QStringLiteral("me@x.test");
    const QString png = QStringLiteral(
        "data:image/"
        "png;base64,"
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    TeamMember a = member("A", "a@x.test");
    a.avatarData = png;
    // The capital B matters: the key checked below holds the address in lower case, so the same
    // person written in a different case does not get a second entry.
    TeamMember b = member("B", "B@x.test");
    b.avatarData = png;
    const auto sa = teamMemberAvatarSource(a, me);
    const auto sb = teamMemberAvatarSource(b, me);
    ASSERT_TRUE(sa && sb);
    // The same data for two people gives two entries.
    EXPECT_NE(sa->key, sb->key);
    EXPECT_TRUE(sb->key.startsWith(QStringLiteral("data:b@x.test:")));
    EXPECT_FALSE(decodeTeamAvatar(*sa).isNull());

    TeamMember noComma = member("C", "c@x.test");
    // Without a comma there is no payload to split off, so no source is produced at all. The next
    // case passes that step and fails later, so callers have to cope with both a missing source
    // and a null image.
    noComma.avatarData = QStringLiteral("data:image/png;base64");
    EXPECT_FALSE(teamMemberAvatarSource(noComma, me));
    TeamMember broken = member("D", "d@x.test");
    // The header and comma are well formed, so a source exists. The bad payload shows up when it
    // is decoded, as a null image and not as an exception.
    broken.avatarData = QStringLiteral("data:image/png;base64,@@not base64@@");
    const auto sd = teamMemberAvatarSource(broken, me);
    ASSERT_TRUE(sd);
    EXPECT_TRUE(decodeTeamAvatar(*sd).isNull());
}

// With one word given, the plural is that word plus "s". A phrase whose plural does not end that
// way needs its own second form. Zero takes the plural.
TEST(TeamTabKit, CountLabels) {
    EXPECT_EQ(team_kit::countLabel(0, "member"), "0 members");
    EXPECT_EQ(team_kit::countLabel(1, "member"), "1 member");
    EXPECT_EQ(team_kit::countLabel(2, "job awaiting review", "jobs awaiting review"),
              "2 jobs awaiting review");
    EXPECT_EQ(team_kit::countLabel(1, "job awaiting review", "jobs awaiting review"),
              "1 job awaiting review");
}

TEST(TeamTabKit, StatusTonesInEveryTheme) {
    const QColor error("#b00020"), errorContainer("#fde7e9"), text("#1c1b1f"), neutral("#e6e1e5");
    struct Case {
        const char* word;
        team_kit::StatusTone tone;
    };
    // Matching is case-sensitive: "Ready" is green while the stored form "ready" stays neutral.
    // Words outside the tinted set, such as "Completed", also fall to neutral.
    for (const Case& c : std::initializer_list<Case>{{"Awaiting sign-off", team_kit::StatusTone::amber},
                                                     {"In progress", team_kit::StatusTone::blue},
                                                     {"Ready", team_kit::StatusTone::green},
                                                     {"Active", team_kit::StatusTone::active},
                                                     {"Failed", team_kit::StatusTone::error},
                                                     {"Expired", team_kit::StatusTone::error},
                                                     {"ready", team_kit::StatusTone::neutral},
                                                     {"active", team_kit::StatusTone::neutral},
                                                     {"Completed", team_kit::StatusTone::neutral},
                                                     {"Invited", team_kit::StatusTone::neutral}}) {
        const QString word = QString::fromUtf8(c.word);
        EXPECT_EQ(team_kit::statusTone(word), c.tone) << c.word;
        const auto light = team_kit::statusColours(word, false, false, error, errorContainer, text, neutral);
        const bool tinted = c.tone != team_kit::StatusTone::neutral;
        // In the light theme a tinted tone must change the chip's background and a neutral one
        // must leave it as passed in, so this one comparison covers both directions.
        EXPECT_EQ(light.background != neutral, tinted) << c.word;
        // Dark and high contrast: always the neutral chip with the main text colour.
        for (const auto& [dark, contrast] : {std::pair{true, false}, std::pair{false, true}}) {
            const auto plain =
                team_kit::statusColours(word, dark, contrast, error, errorContainer, text, neutral);
            EXPECT_EQ(plain.background, neutral) << c.word;
            EXPECT_EQ(plain.foreground, text) << c.word;
        }
    }
    EXPECT_EQ(
        team_kit::statusColours("Failed", false, false, error, errorContainer, text, neutral).foreground,
        error);
}

TEST(TeamTabKit, ThresholdsAreTextScaled) {
    // Page scaffold: scrolls below 410 units; the filling part then gets 0.65 H, at least 240.
    EXPECT_FALSE(team_kit::pageScrolls(410, 1.0));
    EXPECT_TRUE(team_kit::pageScrolls(409, 1.0));
    // The limit grows with the text scale: 410 * 1.5 = 615, so a height of 600 scrolls here
    // although it would not at scale 1.
    EXPECT_TRUE(team_kit::pageScrolls(600, 1.5));
    // 0.65 * 300 = 195 is below the minimum, so 240 is used. 0.65 * 400 = 260 is above it and
    // stands.
    EXPECT_DOUBLE_EQ(team_kit::shortPageFillHeight(300), 240);
    EXPECT_DOUBLE_EQ(team_kit::shortPageFillHeight(400), 260);
    // Heading: stacks under 670 units, never without actions.
    EXPECT_FALSE(team_kit::headingStacks(670, 1.0, true));
    EXPECT_TRUE(team_kit::headingStacks(669, 1.0, true));
    // 670 * 1.2 = 804, so a width of 800 is already too narrow for one line at this scale.
    EXPECT_TRUE(team_kit::headingStacks(800, 1.2, true));
    EXPECT_FALSE(team_kit::headingStacks(100, 1.0, false));
    // Filter bar.
    struct Case {
        double width, scale;
        int filters;
        const char* layout;
    };
    // One filter needs 420 units for a row. Two need 740 for a row and 370 for "stacked", below
    // which they become a column. Width is divided by scale first: 700 at 2.0 is 350 units, hence
    // a column, and 840 at 2.0 is exactly the 420 that one filter needs.
    for (const Case& c : std::initializer_list<Case>{{420, 1.0, 1, "row"},
                                                     {419, 1.0, 1, "stacked"},
                                                     {740, 1.0, 2, "row"},
                                                     {739, 1.0, 2, "stacked"},
                                                     {370, 1.0, 2, "stacked"},
                                                     {369, 1.0, 2, "column"},
                                                     {700, 2.0, 2, "column"},
                                                     {840, 2.0, 1, "row"}})
        EXPECT_EQ(team_kit::filterLayout(c.width, c.scale, c.filters), QString::fromUtf8(c.layout))
            << c.width << " " << c.scale << " " << c.filters;
}

TEST(TeamTabKit, TableHeightAndWidth) {
    // Three rows of 54 plus a 44 header plus 2 make 208, well under the 2000 available, so the
    // table takes just the height its content needs. The 2 is not scaled, as the next case shows:
    // 486 + 132 + 2 = 620.
    EXPECT_DOUBLE_EQ(team_kit::tableHeight(3, 54, 1.0, 2000), 3 * 54 + 44 + 2);
    // The scale used stops at 3.
    EXPECT_DOUBLE_EQ(team_kit::tableHeight(3, 54, 4.0, 2000), 3 * 54 * 3 + 44 * 3 + 2);
    // With no rows a fixed height of 260 replaces the row sum. It grows with the text scale too,
    // which is why the next case reaches its limit of 300.
    EXPECT_DOUBLE_EQ(team_kit::tableHeight(0, 54, 1.0, 2000), 260);
    EXPECT_DOUBLE_EQ(team_kit::tableHeight(0, 54, 1.5, 300), 300);
    EXPECT_DOUBLE_EQ(team_kit::tableHeight(100, 54, 1.0, 500), 500);
    // A scale below 1 is treated as 1, so smaller text does not shrink the rows: 108 + 44 + 2 =
    // 154.
    EXPECT_DOUBLE_EQ(team_kit::tableHeight(2, 54, 0.8, 2000), 2 * 54 + 44 + 2);
    // The table is at least its minimum width times the scale and otherwise fills the space. 850 *
    // 1.2 = 1020 exceeds the 1000 available, so the table becomes wider than its container.
    EXPECT_DOUBLE_EQ(team_kit::tableWidth(600, 850, 1.0), 850);
    EXPECT_DOUBLE_EQ(team_kit::tableWidth(1000, 850, 1.2), 1020);
    EXPECT_DOUBLE_EQ(team_kit::tableWidth(1200, 850, 1.0), 1200);
    EXPECT_EQ(team_kit::dropdownIndex("Member", {"All roles", "Owner", "Member"}), 2);
    // A value that is no longer in the list falls back to index 0, so lists passed here should
    // keep their "All" entry first.
    EXPECT_EQ(team_kit::dropdownIndex("Gone", {"All roles", "Owner"}), 0);
}

TEST(TeamsLanding, RolesCountsAndListing) {
    const QString me = QStringLiteral("me@x.test");
    TeamSpace owned;
    owned.id = "owned";
    owned.name = "Harbour Crew";
    owned.description = "ab";
    // Spaces and capitals are deliberate: ownership has to be found by comparing the address
    // trimmed and without regard to case, or this user would not be listed as Owner.
    owned.ownerEmail = " ME@x.test ";
    owned.members = {member("Me", me, "Active", "Owner"), member("P", "p@x.test", "pending"),
                     member("I", "i@x.test", " Invited ")};
    TeamSpace admin;
    admin.id = "admin";
    admin.name = "North";
    admin.description = "Crane lifts and scaffolds";
    admin.ownerEmail = "boss@x.test";
    admin.members = {member("Me", me, "Active", "Admin")};
    TeamSpace plain;
    plain.id = "plain";
    plain.name = "  ";
    plain.ownerEmail = "boss@x.test";
    // The upper-case status shows that the rail leaves out invited members whatever the case, so
    // it counts one member here.
    plain.members = {member("Me", me, "Active", "Member"), member("X", "x@x.test", "INVITED")};
    const QList<TeamSpace> teams{owned, admin, plain};

    EXPECT_EQ(teams_landing::landingRole(owned, me), "Owner");
    EXPECT_EQ(teams_landing::landingRole(admin, me), "Administrator");
    EXPECT_EQ(teams_landing::landingRole(plain, me), "Member");
    // Pending members count in the rail and header but not on the card; " Invited " with
    // spaces is invited on the card only (the rail compares untrimmed).
    EXPECT_EQ(teams_landing::cardMemberCount(owned), 1);
    EXPECT_EQ(teams_landing::railMemberCount(owned), 3);
    EXPECT_EQ(teams_landing::railMemberCount(plain), 1);
    EXPECT_EQ(teams_landing::teamTitle(plain), "Untitled team");
    // The two-character description is too short to be shown, so the card uses its standard
    // sentence instead.
    EXPECT_EQ(teams_landing::cardDescription(owned), "Shared Jobs, documents and conversations");
    EXPECT_EQ(teams_landing::cardDescription(admin), "Crane lifts and scaffolds");

    using L = QList<int>;
    // The result holds positions in the list passed in, not team ids, so it is valid only for that
    // same list in that same order.
    EXPECT_EQ(teams_landing::listedTeams(teams, "", "All teams", me), (L{0, 1, 2}));
    // The search is trimmed, ignores case and reaches into the description: "scaff" occurs in
    // "Crane lifts and scaffolds" and in no team name.
    EXPECT_EQ(teams_landing::listedTeams(teams, "  SCAFF ", "All teams", me), (L{1}));
    // The role filter compares the landing's wording, not the stored role: this team's member
    // record says "Admin".
    EXPECT_EQ(teams_landing::listedTeams(teams, "", "Administrator", me), (L{1}));
    EXPECT_EQ(teams_landing::listedTeams(teams, "", "Owner", me), (L{0}));
    EXPECT_EQ(teams_landing::listedTeams(teams, "", "Member", me), (L{2}));
    // Spaces alone are not a search, so an empty landing must not be explained as "nothing
    // matches" in that case.
    EXPECT_FALSE(teams_landing::isFiltered("  ", "All teams"));
    EXPECT_TRUE(teams_landing::isFiltered("", "Owner"));
}

TEST(TeamsLanding, RailCounts) {
    AccountProfile profile;
    profile.name = "Me";
    profile.email = "me@x.test";
    TeamSpace a;
    a.id = "a";
    a.ownerEmail = "boss@x.test";
    JobItem dueToday = teamJob("due-today");
    dueToday.dueDate = dayFromToday(0);
    // Claiming the dated jobs of this team keeps them out of the unclaimed count, which leaves the
    // job in team "b" as the single one expected there.
    dueToday.claimedByEmail = "p@x.test";
    JobItem dueIn7 = teamJob("due-in-7");
    dueIn7.dueDate = dayFromToday(7);
    dueIn7.claimedByEmail = "p@x.test";
    JobItem overdue = teamJob("overdue");
    overdue.dueDate = dayFromToday(-1);
    overdue.claimedByEmail = "p@x.test";
    // This job is unclaimed and due tomorrow, so it would raise both of those counts if archiving
    // did not exclude it. Its pending approval still counts as awaiting review, which is where the
    // expected 1 comes from.
    JobItem archivedPending = teamJob("archived", "archived");
    archivedPending.approvalStatus = "pending";
    archivedPending.dueDate = dayFromToday(1);
    a.jobs = {dueToday, dueIn7, overdue, archivedPending};
    TeamSpace b;
    b.id = "b";
    b.ownerEmail = "me@x.test";
    JobItem unclaimed = teamJob("unclaimed");
    unclaimed.dueDate = dayFromToday(6);
    b.jobs = {unclaimed};
    TeamMessage mine;
    mine.id = "1";
    mine.senderEmail = "me@x.test";
    TeamMessage read;
    read.id = "2";
    read.senderEmail = "p@x.test";
    // The copy keeps the other person's address, so the two messages differ in id alone. The set
    // of read keys below names id 2, which leaves this one unread, while the user's own message
    // does not count.
    TeamMessage unread = read;
    unread.id = "3";
    b.messages = {mine, read, unread};
    TeamSpace c;
    c.id = "c";
    c.ownerEmail = "me@x.test";
    TeamMessage more = unread;
    more.id = "9";
    // Both entries share an id and both are counted, giving "c" two unread messages. With the one
    // in "b" the total is 3, and "b" is still the team named because it comes first.
    c.messages = {more, more};

    QList<IncomingTeamRequest> requests;
    // "a" belongs to someone else and "gone" is not among the teams, so b, c, b, c remain in their
    // incoming order. The requests for "c" carry no sender name, which is what produces "Someone"
    // at index 1.
    for (const char* teamId : {"b", "a", "c", "b", "c", "gone"}) {
        IncomingTeamRequest r;
        r.stored["teamId"] = teamId;
        if (QByteArray(teamId) != "c") r.stored["senderName"] = "Pat";
        requests << r;
    }
    const auto r = teams_landing::rail({a, b, c}, requests, QSet<QString>{QStringLiteral("team-message:b:2")},
                                       profile, QDate::currentDate());
    EXPECT_EQ(r.unclaimed, 1);  // archived jobs never count as unclaimed
    EXPECT_EQ(r.unclaimedTeamId, "b");
    EXPECT_EQ(r.due, 2);  // today and in six days; not in seven, not overdue, not archived
    EXPECT_EQ(r.dueTeamId, "a");
    EXPECT_EQ(r.awaitingReview, 1);
    EXPECT_EQ(r.reviewTeamId, "a");
    EXPECT_EQ(r.unread, 3);
    EXPECT_EQ(r.unreadTeamId, "b");   // the first with unread messages, not the one with most
    ASSERT_EQ(r.requests.size(), 4);  // owned teams only
    EXPECT_EQ(r.requests[0].teamId, "b");
    EXPECT_EQ(r.requests[1].senderName, "Someone");
    EXPECT_EQ(r.workspaces, 3);
    EXPECT_FALSE(r.upToDate());

    // The same requests are passed with no teams, so each is dropped as not belonging to an owned
    // team and nothing is left to report.
    const auto empty = teams_landing::rail({}, requests, QSet<QString>{}, profile, QDate::currentDate());
    EXPECT_TRUE(empty.upToDate());
    EXPECT_EQ(team_kit::countLabel(empty.workspaces, "workspace"), "0 workspaces");
}

// ---- The screen state ------------------------------------------------------------------------

class TeamsScreenStateTest : public ::testing::Test {
protected:
    // The screen is attached last, after the profile and teams are in the state, so the tests
    // begin with a screen that sees complete data and not with the effects of loading it.
    void SetUp() override {
        await(state.initialise());
        StateSeed::setProfile(state, QStringLiteral("Me"), QStringLiteral("me@x.test"));
        TeamSpace a;
        a.id = "a";
        a.name = "Alpha";
        a.ownerEmail = "me@x.test";
        a.members = {member("Me", "me@x.test"), member("Pat", "pat@x.test")};
        a.jobs = {teamJob("a-job-1"), teamJob("a-job-2")};
        TeamChannel secret;
        secret.id = "secret";
        secret.isPrivate = true;
        secret.memberEmails = {"me@x.test"};
        a.channels = {secret};
        TeamSpace b;
        b.id = "b";
        b.name = "Beta";
        b.ownerEmail = "boss@x.test";
        b.members = {member("Boss", "boss@x.test"), member("Me", "me@x.test")};
        // The fixture keeps its own copy of what was seeded. Tests change a copy of one team and
        // load the whole list again, which is how they imitate data changing under an open page.
        teams = {a, b};
        StateSeed::load(state, {{"teams", seedRecords(teams)}});
        screen.setState(&state);
    }
    // Declared before the screen on purpose: members are destroyed in reverse order, so the state
    // outlives the screen that was given its address.
    PellivaneState state;
    TeamsScreenState screen;
    QList<TeamSpace> teams;
};

TEST_F(TeamsScreenStateTest, StartsOnTheLandingWithDefaults) {
    EXPECT_EQ(screen.openTeamId(), "");
    EXPECT_EQ(screen.tabIndex(), 0);
    EXPECT_EQ(screen.activeChannelId(), "general");
    EXPECT_EQ(screen.teamRoleFilter(), "All teams");
    EXPECT_EQ(screen.jobStatusFilter(), "All statuses");
    EXPECT_EQ(screen.documentTypeFilter(), "All file types");
    EXPECT_EQ(screen.scheduleView(), "Week");
    EXPECT_EQ(screen.scheduleFocusDate(), QDate::currentDate());
    EXPECT_TRUE(screen.refreshTimer().isActive());
    EXPECT_EQ(screen.refreshTimer().interval(), 15000);
    EXPECT_EQ(screen.clockTimer().interval(), 30000);
    EXPECT_EQ(screen.landingCards()->count(), 2);
}

TEST_F(TeamsScreenStateTest, OpeningRemembersTabsAndConversationsPerTeam) {
    screen.openTeam("a");
    EXPECT_EQ(screen.openTeamId(), "a");
    // Opening a team selects a job and a member straight away, so the detail panes have content
    // before the user clicks.
    EXPECT_EQ(screen.selectedJobId(), "a-job-1");
    EXPECT_EQ(screen.selectedMemberEmail(), "me@x.test");
    EXPECT_EQ(state.selectedTeamIndex(), 0);
    screen.setActiveChannelId("secret");
    screen.selectTeamTab(7);  // clamped
    EXPECT_EQ(screen.tabIndex(), 4);
    screen.selectTeamTab(-2);
    EXPECT_EQ(screen.tabIndex(), 0);
    screen.selectTeamTab(2);
    // The clamped index is what gets recorded: the request for 7 left 4 in the set. Tab 0 is there
    // from opening, and 2 from the last call.
    EXPECT_EQ(screen.visitedTabs(), (QSet<int>{0, 2, 4}));

    screen.openTeam("b", 3);  // an explicit tab wins
    EXPECT_EQ(screen.tabIndex(), 3);
    // The visited set belongs to the current opening. It starts again with the opening tab alone,
    // so tabs seen in "a" do not carry over to "b".
    EXPECT_EQ(screen.visitedTabs(), QSet<int>{3});
    EXPECT_EQ(state.selectedTeamIndex(), 1);
    screen.closeTeam();
    EXPECT_EQ(screen.openTeamId(), "");
    EXPECT_EQ(screen.tabIndex(), 3);  // kept until the next open

    screen.openTeam("a");
    // Team "a" returns to tab 2, although "b" was opened at 3 in between, because the last tab is
    // kept per team and not for the whole page.
    EXPECT_EQ(screen.tabIndex(), 2);
    EXPECT_EQ(screen.activeChannelId(), "secret");

    // A remembered conversation that was deleted falls back to "general" on reopening.
    TeamSpace changed = teams[0];
    // "general" needs no entry in the channel list, so it remains a valid fallback even when a
    // team has no channels left.
    changed.channels.clear();
    screen.closeTeam();
    StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{changed, teams[1]})}});
    screen.openTeam("a");
    EXPECT_EQ(screen.activeChannelId(), "general");

    // The card's "People and permissions" opens People whatever tab was last shown; its
    // "Manage team" opens the team at its last tab and asks the view for the dialog.
    screen.selectTeamTab(2);
    screen.closeTeam();
    // "people" overrides the remembered tab 2 and then becomes the remembered tab itself, which is
    // why the "edit" action below also lands on 3.
    screen.landingCardAction("a", "people");
    EXPECT_EQ(screen.tabIndex(), 3);
    screen.closeTeam();
    QSignalSpy manage(&screen, &TeamsScreenState::manageTeamRequested);
    screen.landingCardAction("a", "edit");
    EXPECT_EQ(screen.tabIndex(), 3);
    // The request may arrive after the call has returned, so the test runs the event loop until it
    // does. Its argument is the team id.
    ASSERT_TRUE(QTest::qWaitFor([&] { return manage.count() == 1; }, 1000));
    EXPECT_EQ(manage.first().first().toString(), "a");

    // A missing team leaves everything as it was and says so.
    screen.openTeam("nope");
    EXPECT_EQ(screen.openTeamId(), "a");
    EXPECT_EQ(screen.errorNotice(), "This team is no longer available.");
}

TEST_F(TeamsScreenStateTest, OpeningTheTeamAlreadySelectedAnnouncesNoChange) {
    // Every page that follows the teams works again on an announcement (the inbox badge reads
    // every activity item): opening the selected team again must not make one.
    QList<Change::Areas> announced;
    // Connected after the fixture has loaded its data, so announcements from seeding are not in
    // the list.
    QObject::connect(&state, &PellivaneState::areasChanged, &screen,
                     [&](Change::Areas areas) { announced << areas; });
    screen.openTeam("a");
    EXPECT_EQ(state.selectedTeamIndex(), 0);
    EXPECT_TRUE(announced.isEmpty()) << announced.size() << " announcements";
    screen.closeTeam();
    screen.openTeam("b");
    EXPECT_EQ(state.selectedTeamIndex(), 1);
    // This also covers closeTeam(): closing leaves the selected index alone, so moving from "a" to
    // "b" announces once and not twice.
    ASSERT_EQ(announced.size(), 1);
    EXPECT_TRUE(announced.first().testFlag(Change::Teams));
}

TEST_F(TeamsScreenStateTest, TheRailFollowsNewMessagesAndReadMarks) {
    // Reads the rail afresh on each call, so a result reflects the state at that moment. With
    // nothing unread there is no such row at all, and the helper returns an empty string.
    const auto unreadTitle = [&] {
        for (const QVariant& row : screen.rail().value("rows").toList())
            if (row.toMap().value("kind") == "unread") return row.toMap().value("title").toString();
        return QString();
    };
    EXPECT_EQ(unreadTitle(), "");
    TeamSpace withMessages = teams[1];
    TeamMessage one;
    one.id = "m1";
    one.senderEmail = "boss@x.test";
    TeamMessage two = one;
    two.id = "m2";
    withMessages.messages = {one, two};
    StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{teams[0], withMessages})}});
    EXPECT_EQ(unreadTitle(), "2 unread messages");
    // The key joins the kind, the team id and the message id. The team id is part of it, so equal
    // message ids in two teams are marked separately.
    state.markNotificationsRead({"team-message:b:m1"});
    EXPECT_EQ(unreadTitle(), "1 unread message");
    state.markNotificationsRead({"team-message:b:m2"});
    EXPECT_EQ(unreadTitle(), "");
    EXPECT_FALSE(screen.rail().value("upToDate").toBool());  // the unclaimed jobs of "a" remain
}

TEST_F(TeamsScreenStateTest, SelectingTheSameTabRunsOnlyAnUpdate) {
    screen.openTeam("a");
    screen.setDetailsOpen(true);
    // Created after the details were opened, so that change is not counted and the expected zero
    // refers to the tab selection alone.
    QSignalSpy changes(&screen, &TeamsScreenState::changed);
    screen.selectTeamTab(0);
    EXPECT_EQ(changes.count(), 0);
    bool ran = false;
    // The update has to run before the call returns, as the flag is checked with no wait. It runs
    // even though the tab does not change, and the details pane stays open.
    screen.selectTeamTab(0, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(screen.detailsOpen());
    // A real change of tab closes the details, so they do not stay open over a page they do not
    // belong to.
    screen.selectTeamTab(1);
    EXPECT_FALSE(screen.detailsOpen());
}

TEST_F(TeamsScreenStateTest, TheListenerDropsVanishedSelectionsAndTeams) {
    screen.openTeam("a", 3);
    screen.setSelectedMemberEmail("PAT@x.test");
    screen.setSelectedJobId("a-job-2");
    TeamSpace fewer = teams[0];
    // Pat and "a-job-2" are last in their lists, so these two calls remove exactly the member and
    // job selected above.
    fewer.members.removeLast();
    fewer.jobs.removeLast();
    StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{fewer, teams[1]})}});
    EXPECT_EQ(screen.selectedMemberEmail(), "");
    EXPECT_FALSE(screen.memberDetailsOpen());
    // The selection is cleared and does not move to "a-job-1", which still exists. Jumping to
    // another job unasked could lead the user to act on the wrong one.
    EXPECT_EQ(screen.selectedJobId(), "");

    StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{teams[1]})}});
    // When the open team itself disappears the screen returns to the landing. Its notice is worded
    // differently from the one for opening an unknown id.
    EXPECT_EQ(screen.openTeamId(), "");
    EXPECT_EQ(screen.errorNotice(), "This team is no longer available in your workspace.");
}

// How many of the actions below have failed so far.
int failuresSoFar = 0;

// The sentence is taken by value because the coroutine outlives the call that starts it: a
// reference to the caller's temporary would dangle once the timer suspends it.
QCoro::Task<void> failLater(int ms, QString sentence) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
    // Counted just before the throw with no suspension in between, so a test that waits for the
    // count cannot continue until the exception has left this coroutine.
    ++failuresSoFar;
    throw StateError(sentence);
}

TEST_F(TeamsScreenStateTest, OnlyTheLatestActionOnTheSameTeamShowsItsFailure) {
    screen.openTeam("a");
    // Fails after the user opened another team: no banner.
    const int before = failuresSoFar;
    // The action suspends on its timer, which can fire only once the event loop runs again. The
    // next line therefore opens the other team before the failure, whatever the machine's speed.
    // The counter is shared by all tests, hence the comparison with "before".
    screen.launch([] { return failLater(30, "Bad state: First failed."); });
    screen.openTeam("b");
    BRELT_WAIT_EQ(failuresSoFar, before + 1);
    EXPECT_EQ(screen.errorNotice(), "");

    // Fails after a later action started: no banner from the first.
    screen.launch([] { return failLater(30, "Late."); });
    // This action finishes at once and successfully, yet it still replaces the earlier one as the
    // latest, so starting an action is enough to silence its predecessor.
    screen.launch([]() -> QCoro::Task<void> { co_return; });
    BRELT_WAIT_EQ(failuresSoFar, before + 2);
    EXPECT_EQ(screen.errorNotice(), "");

    // The latest action on the same team reports, without the kind prefix.
    screen.launch([] { return failLater(10, "HttpException: The service refused."); });
    BRELT_WAIT_EQ(failuresSoFar, before + 3);
    EXPECT_EQ(screen.errorNotice(), "The service refused.");
    screen.dismissError();
    EXPECT_EQ(screen.errorNotice(), "");
    // Only the first of each prefix goes.
    EXPECT_EQ(TeamsScreenState::cleanError(QString("Bad state: Bad state: x")), "Bad state: x");
    // Different prefixes are each removed once, so both go here, whereas a repeated prefix above
    // loses one copy.
    EXPECT_EQ(TeamsScreenState::cleanError(QString("FormatException: HttpException: y")), "y");
}

TEST_F(TeamsScreenStateTest, RefreshIsSkippedForLocalTeamsAndTheClockOnlyTicksOnWeekAndDay) {
    screen.openTeam("a");
    await(screen.refresh(true));  // a local team: nothing runs, nothing fails
    EXPECT_FALSE(screen.refreshing());
    EXPECT_FALSE(screen.showSyncError());

    QSignalSpy ticks(&screen, &TeamsScreenState::clockTick);
    screen.tickClock();  // Jobs tab
    screen.selectTeamTab(1);
    // Of the four calls in this test this is the one that ticks: the Schedule tab is open with its
    // default "Week" view. The Jobs tab, the "Month" view and the closed team add nothing.
    screen.tickClock();
    screen.setScheduleView("Month");
    screen.tickClock();
    screen.closeTeam();
    screen.tickClock();
    EXPECT_EQ(ticks.count(), 1);
}

TEST_F(TeamsScreenStateTest, ConfirmationsAnswerOnceAndDeclineWhenThePageGoes) {
    QSignalSpy asked(&screen, &TeamsScreenState::confirmRequested);
    auto first = screen.confirm("Delete Alpha?", "Sure?");
    // The request goes out as soon as confirm() is called, before the task is awaited. Its first
    // argument is the id that the answer must carry back.
    ASSERT_EQ(asked.count(), 1);
    const int id = asked.first().first().toInt();
    // The answer has to be scheduled beforehand, because the await below holds this function until
    // the task completes.
    QTimer::singleShot(10, &screen, [&] { screen.answerConfirm(id, true); });
    EXPECT_TRUE(await(std::move(first)));

    // Held by pointer so the page can be destroyed while its question is still open. The waiting
    // task must then finish with false: one that never resumed would hang here, and one that gave
    // true would confirm something nobody agreed to.
    auto page = std::make_unique<TeamsScreenState>();
    auto pending = page->confirm("Leave?", "Sure?");
    QTimer::singleShot(10, [&] { page.reset(); });
    EXPECT_FALSE(await(std::move(pending)));
}

TEST_F(TeamsScreenStateTest, LocalDetailsChangeAndDeleteWorkOffline) {
    screen.openTeam("a");
    QSignalSpy saved(&screen, &TeamsScreenState::teamDetailsSaved);
    screen.saveTeamDetails("a", "   ", "x");
    // A blank name is refused before the call returns, so no wait is needed. The same signal
    // reports success and failure: its second argument is the error sentence, empty when the
    // change was saved.
    ASSERT_EQ(saved.count(), 1);
    // Taking the entry out empties the spy, so each later wait for a count of 1 refers to a new
    // reply and not to this one.
    EXPECT_EQ(saved.takeFirst().at(1).toString(), "Enter a team name.");
    screen.saveTeamDetails("a", "  Alpha Two ", " Inspections ");
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 1; }, 2000));
    EXPECT_EQ(saved.takeFirst().at(1).toString(), "");
    // Both texts are stored trimmed, and the spaces around the new name are gone from the state
    // itself, not just from what is displayed.
    EXPECT_EQ(state.teams().first().name, "Alpha Two");
    EXPECT_EQ(state.teams().first().description, "Inspections");

    // Not the owner of "b": the header offers only Leave; the operation refuses too.
    screen.openTeam("b");
    EXPECT_FALSE(screen.teamSummary().value("owner").toBool());
    screen.saveTeamDetails("b", "Mine now", "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 1; }, 2000));
    EXPECT_EQ(saved.takeFirst().at(1).toString(), "Only the owner can change team details.");
}

}  // namespace
