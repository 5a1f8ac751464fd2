// The Teams page loaded offscreen from the real QML: the landing and its rail, the header and
// team settings, the search result, narrow and wide layouts, and (against a real service)
// renaming offline, leaving refused and deleting. Any QML warning fails the test.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "records/errors.h"
#include "shell/theme.h"
#include "shell/workspace_intents.h"
#include "state/app_state.h"
#include "state/storage_repository.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/two_accounts.h"
#include "teams/team_access_state.h"
#include "teams/team_codes.h"
#include "teams/team_life_cycle.h"
#include "teams/teams_screen_state.h"
#include "support/view_test.h"
#include "support/test_helpers.h"

using brelt::test::await;
using brelt::test::TwoAccounts;
using brelt::test::ViewWindow;

namespace {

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

// The job is ready and has nobody set as having claimed it, so each one made here adds to the
// rail's unclaimed count.
JobItem teamJob(const QString& id, const QString& title) {
    JobItem j;
    j.id = id;
    j.title = title;
    j.status = QStringLiteral("ready");
    j.origin = QStringLiteral("team");
    return j;
}

QList<TeamSpace> sampleTeams() {
    TeamSpace harbour;
    harbour.id = "harbour";
    harbour.name = "Harbour Crew";
    harbour.description = "Dock inspections and <b>lifting</b> plans";
    harbour.ownerEmail = "me@x.test";
    // Four records, of which two are Active. Expected texts rest on this list, "2 members" on the
    // card and "3 members" in the rail's detail, so adding or removing a person changes both.
    harbour.members = {member("Morgan Reyes", "me@x.test", "Active", "Owner"),
                       member("Ana Ruiz", "ana@x.test"), member("Pending Pat", "pat@x.test", "pending"),
                       member("", "inv@x.test", "Invited")};
    harbour.jobs = {teamJob("h1", "Crane lift plan"), teamJob("h2", "Quay edge barriers")};
    TeamSpace north;
    north.id = "north";
    // A name of blanks only must read as "Untitled team" on the card and in the header, and as
    // "Open untitled team" in the rail.
    north.name = "  ";
    // The card is expected to show its stock sentence in place of a description this short.
    north.description = "ok";
    north.ownerEmail = "boss@x.test";
    north.members = {member("Boss", "boss@x.test", "Active", "Owner"), member("Morgan Reyes", "me@x.test")};
    TeamMessage hello;
    hello.id = "m1";
    // The sender is not the signed-in person, and the rail counts this as one unread message.
    hello.senderEmail = "boss@x.test";
    hello.body = "Hello";
    north.messages = {hello};
    return {harbour, north};
}

using brelt::test::screenshotDir;

// Fixture for the page on a local state. A test seeds teams, before or after `open`, then drives
// the page through its object names and reads results from both `page` and `state`. `screen` and
// `page` are plain pointers set by `open`, so they must not be used once `window` is reset.
class TeamsScreenView : public ::testing::Test {
protected:
    // The state has to finish initialising before anything is loaded into it. The profile's email
    // matches members in `sampleTeams`, which is how the page arrives at Owner for one team and
    // Member for the other.
    void SetUp() override {
        await(state.initialise());
        StateSeed::setProfile(state, QStringLiteral("Morgan Reyes"), QStringLiteral("me@x.test"));
        StateSeed::load(state, {{"reduceMotion", true}});
    }
    // The window goes first so that no page is still bound to the state while its last saves
    // finish. Saves that do not finish fail the test.
    void TearDown() override {
        window.reset();
        EXPECT_TRUE(StateSeed::waitForSaves(state));
    }
    // Loading replaces the team list, so calling this with the page open also checks that the page
    // follows the change.
    void seed(const QList<TeamSpace>& teams) { StateSeed::load(state, {{"teams", seedRecords(teams)}}); }
    // The page gets a pointer to the state, so the state must outlive the window. The function
    // returns void because gtest's ASSERT macros need that. To open a second page in one test,
    // reset `window` first, as the tests with two pages do.
    void open(PellivaneState& on, int width = 1400, int height = 900) {
        screen = qobject_cast<QQuickItem*>(qml.create("TeamsScreen", {{"state", QVariant::fromValue(&on)}}));
        ASSERT_NE(screen, nullptr) << qml.warnings().join('\n').toStdString();
        window = std::make_unique<ViewWindow>(screen, width, height);
        page = screen->findChild<TeamsScreenState*>();
        ASSERT_NE(page, nullptr);
        window->need(QStringLiteral("teams-body"));
    }
    void open(int width = 1400, int height = 900) { open(state, width, height); }
    QQuickItem* find(const QString& name) const { return window->find(name); }
    QQuickItem* need(const QString& name) { return window->need(name); }
    void click(const QString& name) { window->click(need(name)); }
    // A missing item gives an empty string, so a wrong object name ends in a failed comparison and
    // not in a null dereference.
    QString text(const QString& name) {
        QQuickItem* item = need(name);
        return item ? item->property("text").toString() : QString();
    }
    // False covers both a hidden item and one that does not exist, so `EXPECT_FALSE(shown(...))`
    // also passes for a menu row that was not built. A misspelt name would pass there too.
    bool shown(const QString& name) const {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    // Every dialog's closing to finish.
    void settle() { window->waitPopupsClosed(); }
    // The picture is saved but not compared with another one. A test fails here only when the grab
    // is empty or the file can't be written. The wait gives the scene time to draw after a resize
    // or a theme change.
    void screenshot(const QString& name) {
        QTest::qWait(300);
        const QImage image = window->window()->grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(screenshotDir() + "/" + name + ".png"));
    }

    // Members are destroyed in reverse order, so `window` goes before the state and the QML engine
    // that its page uses.
    brelt::test::QmlHarness qml;
    PellivaneState state;
    QQuickItem* screen = nullptr;
    TeamsScreenState* page = nullptr;
    std::unique_ptr<ViewWindow> window;
};

// A join request waiting for the owner is something to do: the rail never calls that up to date.
TEST_F(TeamsScreenView, APendingJoinRequestIsNotUpToDate) {
    // One owner, no jobs and no messages: nothing else can put a row on the rail, so the request
    // alone decides between the two outcomes.
    TeamSpace quiet;
    quiet.id = "quiet";
    quiet.name = "Quiet Crew";
    quiet.ownerEmail = "me@x.test";
    quiet.members = {member("Morgan Reyes", "me@x.test", "Active", "Owner")};
    seed({quiet});
    open();
    EXPECT_TRUE(shown("teams-rail-up-to-date"));
    StateSeed::load(state, {{"incomingTeamRequests",
                             boost::json::array{boost::json::object{
                                 {"id", "treq-1"}, {"teamId", "quiet"}, {"senderName", "Pat Lee"}}}}});
    BRELT_WAIT_UNTIL(shown("teams-rail-request-0"));
    EXPECT_EQ(need("teams-rail-request-0")->property("title").toString(), "Pat Lee requested access");
    EXPECT_FALSE(shown("teams-rail-up-to-date"));
}

TEST_F(TeamsScreenView, LandingShowsCardsRailAndEmptyStates) {
    open();
    // No teams: the invitation to start, the rail up to date, nothing selected.
    EXPECT_EQ(need("teams-landing-empty")->property("title").toString(), "Your shared work starts here");
    EXPECT_TRUE(shown("teams-rail-up-to-date"));
    EXPECT_TRUE(shown("teams-rail-choose"));
    EXPECT_EQ(text("teams-rail-workspaces"), "0 workspaces available");
    EXPECT_EQ(text("teams-landing-count"), "0 teams");

    // The page was opened with no teams, so this also proves that the cards and counts appear
    // without reopening it.
    seed(sampleTeams());
    ASSERT_TRUE(need("team-card-harbour"));
    BRELT_WAIT_EQ(text("teams-landing-count"), "2 teams");
    // Cards: pending and invited people are not counted; record text stays plain.
    QQuickItem* harbour = find("team-card-harbour");
    EXPECT_EQ(ViewWindow::find(harbour, "team-card-members")->property("text").toString(), "2 members");
    EXPECT_EQ(ViewWindow::find(harbour, "team-card-role")->property("text").toString(), "Owner");
    // The sample description holds a `<b>` tag. Plain text format makes the tag show as typed
    // characters instead of being rendered as markup.
    EXPECT_EQ(ViewWindow::find(harbour, "team-card-description")->property("textFormat").toInt(),
              Qt::PlainText);
    QQuickItem* north = find("team-card-north");
    EXPECT_EQ(ViewWindow::find(north, "team-card-title")->property("text").toString(), "Untitled team");
    EXPECT_EQ(ViewWindow::find(north, "team-card-description")->property("text").toString(),
              "Shared Jobs, documents and conversations");
    // Rail: two unclaimed jobs, one unread message; the selected team to continue with.
    EXPECT_EQ(need("teams-rail-unclaimed")->property("title").toString(), "2 unclaimed jobs");
    EXPECT_EQ(need("teams-rail-unread")->property("title").toString(), "1 unread message");
    EXPECT_EQ(need("teams-rail-continue")->property("title").toString(), "Open Harbour Crew");
    // The rail reports three members where the card above reports two for the same four records,
    // so the two counts follow different rules and must not be merged.
    EXPECT_EQ(need("teams-rail-continue")->property("detail").toString(), "2 active jobs · 3 members");

    // The unread row opens the team at Chat.
    click("teams-rail-unread");
    BRELT_WAIT_EQ(page->openTeamId(), "north");
    EXPECT_EQ(page->tabIndex(), 4);
    page->closeTeam();
    need("teams-landing");

    // A search that finds nothing, then "Clear filters".
    page->setTeamQuery("zzz");
    // The same empty-state item serves "no teams yet" and "nothing found". Its title is what tells
    // them apart, hence the wait on the title and not on the item.
    BRELT_WAIT_EQ(need("teams-landing-empty")->property("title").toString(), "No teams found");
    click("teams-landing-clear");
    EXPECT_EQ(page->teamQuery(), "");
    EXPECT_TRUE(need("team-card-north"));
    // The filter goes by the signed-in person's own role: Harbour is owned by them and drops out,
    // the other team stays, and the count turns singular.
    page->setTeamRoleFilter("Member");
    BRELT_WAIT_UNTIL(!find("team-card-harbour"));
    BRELT_WAIT_EQ(text("teams-landing-count"), "1 team");
}

TEST_F(TeamsScreenView, TheRailPanelIsOpenOnlyOnWideLayouts) {
    seed(sampleTeams());
    open(1400, 900);
    QQuickItem* panel = need("teams-landing-panel");
    EXPECT_TRUE(panel->property("open").toBool());
    EXPECT_GT(panel->width(), 270);
    screenshot("teams-landing-wide-light");
    // A width of 900 is under both the panel's limit and the 970 used by the cards, so one resize
    // covers both checks.
    window->resize(900, 700);
    BRELT_WAIT_UNTIL(!panel->property("open").toBool());
    // A closed panel must give up its whole width, not just hide its content, or the cards would
    // have a gap beside them.
    BRELT_WAIT_EQ(panel->width(), 0.0);
    // Cards drop the member count under 970 units of window width.
    EXPECT_FALSE(ViewWindow::find(find("team-card-harbour"), "team-card-members")->isVisible());
    screenshot("teams-landing-narrow-light");
}

// The menu is checked from both sides: first as a member of the unnamed team, who leaves it, then
// as the owner of Harbour, who renames and deletes it. The steps depend on each other, since after
// the leave Harbour is the only team left.
TEST_F(TeamsScreenView, HeaderSettingsAndConfirmations) {
    seed(sampleTeams());
    open();
    click("team-card-north");
    ASSERT_EQ(page->openTeamId(), "north");
    EXPECT_EQ(text("team-header-title"), "Untitled team");
    EXPECT_EQ(text("team-header-subtitle"), "2 members · Member");
    // Not the owner: only "Leave team".
    click("team-settings");
    EXPECT_TRUE(shown("team-menu-leave"));
    EXPECT_FALSE(shown("team-menu-edit"));
    EXPECT_FALSE(shown("team-menu-delete"));
    click("team-menu-leave");
    // Dismissing the confirmation leaves the team open and unchanged.
    ASSERT_TRUE(need("team-confirm-accept"));
    // Escape answers no. Waiting for the dialog to close before checking makes sure a late answer
    // would have had its chance to remove the team.
    window->key(Qt::Key_Escape);
    settle();
    EXPECT_EQ(page->openTeamId(), "north");
    EXPECT_EQ(state.teams().size(), 2);
    // Confirmed: a local team is left at once and the landing shows.
    click("team-settings");
    click("team-menu-leave");
    click("team-confirm-accept");
    settle();
    // The confirmation's answer reaches the page once its closing has run.
    BRELT_WAIT_EQ(state.teams().size(), qsizetype(1));
    BRELT_WAIT_EQ(page->openTeamId(), QString());
    EXPECT_EQ(page->errorNotice(), "");
    EXPECT_TRUE(need("teams-landing"));

    // The owner renames a local team; a blank name is refused inside the dialog.
    click("team-card-harbour");
    // Going back only closes the team. Its card is still there to click again on the next step.
    click("team-back");
    EXPECT_EQ(page->openTeamId(), "");
    click("team-card-harbour");
    click("team-settings");
    EXPECT_TRUE(shown("team-menu-delete"));
    EXPECT_FALSE(shown("team-menu-leave"));
    click("team-menu-edit");
    QQuickItem* name = need("team-manage-name");
    ASSERT_TRUE(name);
    // Three blanks count as no name. The dialog stays open with its error, which is why the same
    // field can be filled again without reopening the menu.
    name->setProperty("text", "   ");
    click("team-manage-save");
    EXPECT_TRUE(shown("team-manage-error"));
    // The blanks at both ends are dropped on saving, so the state and the header both read
    // "Harbour Team".
    name->setProperty("text", " Harbour Team ");
    click("team-manage-save");
    settle();
    EXPECT_FALSE(shown("team-manage-save"));
    EXPECT_EQ(state.teams().first().name, "Harbour Team");
    EXPECT_EQ(text("team-header-title"), "Harbour Team");

    // Delete: the team's jobs go to the recovery vault.
    click("team-settings");
    click("team-menu-delete");
    click("team-confirm-accept");
    settle();
    BRELT_WAIT_UNTIL(state.teams().isEmpty());
    BRELT_WAIT_EQ(page->openTeamId(), "");
    // The delete's own end closes the team: the passing "no longer available" goes with it.
    BRELT_WAIT_EQ(page->errorNotice(), "");
    // The recovery entries are read from storage, so pending writes have to finish before the list
    // is fetched.
    ASSERT_TRUE(StateSeed::waitForSaves(state));
    const QList<RecoveryEntry> kept = await(state.storage().recoveryRepository()->listAndPrune());
    QStringList labels;
    for (const RecoveryEntry& entry : kept) labels << entry.label;
    // Sorting keeps the check independent of the order in which the repository returns its
    // entries. The labels are the titles of Harbour's two jobs.
    labels.sort();
    EXPECT_EQ(labels, (QStringList{"Crane lift plan", "Quay edge barriers"}));
}

TEST_F(TeamsScreenView, TabPagesStayBuiltAndARemovedTeamClosesToTheLanding) {
    seed(sampleTeams());
    open();
    // The second argument is the tab to open on; 3 is People.
    page->openTeam("harbour", 3);
    EXPECT_TRUE(need("team-tab-content-3"));
    click("team-tab-0");
    EXPECT_EQ(page->tabIndex(), 0);
    EXPECT_TRUE(need("team-tab-content-0"));
    // The People page stays built while hidden.
    QQuickItem* people = find("team-tab-page-3");
    ASSERT_TRUE(people);
    EXPECT_FALSE(people->isVisible());
    // A `QPointer` turns null when its object is destroyed. If the page were rebuilt on return,
    // this would be null even though a new item of the same name existed, so the later check
    // proves the same object survived.
    QPointer<QQuickItem> kept(find("team-tab-content-3"));
    click("team-tab-3");
    EXPECT_TRUE(kept && kept->isVisible());

    // The new list holds only the other team, so Harbour disappears while it is the open one.
    StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{sampleTeams()[1]})}});
    BRELT_WAIT_EQ(text("teams-error-text"), "This team is no longer available in your workspace.");
    EXPECT_TRUE(need("teams-landing"));
    click("teams-error-dismiss");
    EXPECT_FALSE(shown("teams-error-banner"));
}

TEST_F(TeamsScreenView, ASearchTeamResultOpensTheLandingWithThatTeamToContinue) {
    seed(sampleTeams());
    open();
    page->openTeam("harbour");
    need("team-header");
    // As the shell does for a team result: select the team, show the page.
    auto* intents =
        qml.engine().singletonInstance<WorkspaceIntents*>(qmlTypeId("Brelt", 1, 0, "WorkspaceIntents"));
    ASSERT_TRUE(intents);
    // The selection is changed before the signal is sent, because the rail offers the selected
    // team. Index 1 is "north" in the sample order.
    state.selectTeam(1);
    emit intents->openTeam("north");
    // The signal carries "north", yet the page closes Harbour and opens nothing. The found team is
    // only offered in the rail, and a click there opens it.
    BRELT_WAIT_EQ(page->openTeamId(), "");
    EXPECT_EQ(need("teams-rail-continue")->property("title").toString(), "Open untitled team");
    click("teams-rail-continue");
    EXPECT_EQ(page->openTeamId(), "north");
}

TEST_F(TeamsScreenView, NarrowPagesScrollSideways) {
    seed(sampleTeams());
    open(480, 700);
    EXPECT_TRUE(need("teams-landing"));
    QQuickItem* body = need("teams-body");
    // The window is 480 wide but the body keeps 600, so the remaining 120 are reached by scrolling
    // instead of squeezing the layout.
    EXPECT_DOUBLE_EQ(body->width(), 600);
    page->openTeam("harbour");
    EXPECT_TRUE(need("team-header"));
    screenshot("teams-header-narrow-light");
}

TEST_F(TeamsScreenView, LandingScreenshotsLightAndDark) {
    QList<TeamSpace> teams = sampleTeams();
    // Gives the first job a pending approval, which the other tests' sample does not have, so the
    // pictures include that state.
    teams[0].jobs[0].approvalStatus = "pending";
    seed(teams);
    // The teams are seeded once and serve both passes. Each pass opens its own page and drops the
    // window at the end, before the next one is made.
    for (const bool dark : {false, true}) {
        const QString tone = dark ? "dark" : "light";
        open(1400, 860);
        // The theme exists once a view of the module was made.
        auto* theme = qml.engine().singletonInstance<ThemeData*>(qmlTypeId("Brelt", 1, 0, "Theme"));
        ASSERT_NE(theme, nullptr);
        // With the "system" theme the platform's setting decides, so the next line can switch
        // between light and dark.
        theme->setThemeName("system");
        theme->setPlatformDark(dark);
        // The cards follow the theme: white sheets only in the light one.
        auto* card = need("team-card-harbour")->property("background").value<QQuickItem*>();
        ASSERT_TRUE(card);
        // Both passes share one condition: with `dark` false it waits for a white card, with
        // `dark` true it waits for any other colour.
        BRELT_WAIT_EQ(card->property("color").value<QColor>() == QColor(Qt::white), !dark);
        screenshot("teams-landing-wide-" + tone);
        window->resize(860, 760);
        screenshot("teams-landing-narrow-" + tone);
        page->openTeam("harbour");
        window->resize(1400, 860);
        screenshot("teams-workspace-" + tone);
        window.reset();
    }
}

// ---- Against the service ---------------------------------------------------------------------

bool settled(PellivaneState& state) {
    // Waits up to 15 seconds for a moment when background work, writes in flight and the running
    // sync are all idle together. It returns false on timeout, so callers must check the result
    // before relying on the state.
    return QTest::qWaitFor(
        [&] {
            return state.teamsState().backgroundTeamWork() == 0 && state.teamWritesInFlight() == 0 &&
                   !state.teamsState().teamSyncRunning();
        },
        15000);
}

// Fixture with two signed-in people against a running service. Its `SetUp` replaces the base one,
// so the inherited `state` is neither initialised nor seeded, and tests must open the page on
// `olivia()` or `marek()`. `people` is destroyed before the base's members, which works because
// `TearDown` has already dropped the window.
class TeamsScreenOnline : public TeamsScreenView {
protected:
    void SetUp() override { ASSERT_TRUE(people.start()) << people.error().toStdString(); }
    // Waits for the creation to settle, so the returned id can be used for invitations and saves
    // straight away. The check is EXPECT because ASSERT can't be used in a function that returns a
    // value.
    QString createTeam() {
        const QString id = olivia().teamsState().createTeam("Site Safety", "Inspections");
        EXPECT_TRUE(settled(olivia()));
        return id;
    }
    // The order is fixed: the invitation must exist before Olivia's state can give a code for it,
    // and Marek joins with that code. It takes the code from her first team, so it suits tests
    // where she has just one.
    void joinMarek(const QString& id) {
        await(olivia().teamsState().inviteMember(id, "Marek", TwoAccounts::kSecond.email, "member"));
        const QString code =
            olivia().teamsState().lifeCycle().privateTeamInvitationCode(olivia().teams().first());
        // A returned value means the join failed; an empty result means it was accepted.
        ASSERT_FALSE(marek().teamsState().joinTeam(code).has_value());
        ASSERT_TRUE(settled(marek()));
    }
    PellivaneState& olivia() { return people.first(); }
    PellivaneState& marek() { return people.second(); }
    TwoAccounts people;
};

TEST_F(TeamsScreenOnline, TwoPeopleOnOneTeamSeeTheLandingHeaderAndARefusedRefresh) {
    const QString id = createTeam();
    joinMarek(id);
    // Marek joined from his own state. Olivia needs this sync to see him as a member, and the "2
    // members" on her card rests on it.
    await(olivia().teamsState().syncTeamWorkspaces());
    ASSERT_TRUE(settled(olivia()));
    open(olivia());
    // Olivia's landing: her card with Marek counted, the rail with her team to continue.
    QQuickItem* card = need("team-card-" + id);
    ASSERT_TRUE(card);
    EXPECT_EQ(ViewWindow::find(card, "team-card-members")->property("text").toString(), "2 members");
    EXPECT_EQ(ViewWindow::find(card, "team-card-role")->property("text").toString(), "Owner");
    EXPECT_EQ(need("teams-rail-continue")->property("title").toString(), "Open Site Safety");
    window.reset();

    // Made an administrator, Marek is still offered only "Leave team".
    TeamMember marekMember;
    // Picks Marek's record out of Olivia's own copy of the team. The email is lowercased before
    // comparing, so its stored case does not matter.
    for (const TeamMember& m : olivia().teams().first().members)
        if (m.email.toLower() == TwoAccounts::kSecond.email) marekMember = m;
    // The same permissions are passed twice, so only the role changes, to "admin".
    await(olivia().teamsState().access().updateTeamMemberAccess(olivia().teams().first(), marekMember,
                                                                marekMember.permissions, marekMember.role,
                                                                marekMember.permissions, "admin"));
    // The change was made through Olivia's state, so Marek's has to fetch it before his header can
    // say "Administrator".
    await(marek().teamsState().syncTeamWorkspaces());
    open(marek());
    page->openTeam(id);
    ASSERT_TRUE(settled(marek()));
    EXPECT_EQ(text("team-header-subtitle"), "2 members · Administrator");
    click("team-settings");
    EXPECT_TRUE(shown("team-menu-leave"));
    EXPECT_FALSE(shown("team-menu-edit"));
    EXPECT_FALSE(shown("team-menu-delete"));
    window->key(Qt::Key_Escape);
    window->waitPopupsClosed();

    // Removed by Olivia, Marek's manual refresh shows the service's refusal with Retry.
    for (const TeamMember& m : olivia().teams().first().members)
        if (m.email.toLower() == TwoAccounts::kSecond.email) marekMember = m;
    // The loop above fetched the record again because the earlier copy was taken before the role
    // changed.
    await(olivia().teamsState().lifeCycle().removeTeamMember(olivia().teams().first(), marekMember));
    // The removal alone shows nothing on Marek's page. The line appears only after he asks for a
    // refresh.
    EXPECT_FALSE(shown("team-sync-error"));
    click("team-refresh");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("team-sync-error"); }, 10000));
    EXPECT_TRUE(text("team-sync-error-text").startsWith("Could not refresh the shared workspace. "));
    // The page shows the sentence stored for this team in the state, word for word.
    EXPECT_EQ(text("team-sync-error-text"), marek().teamSyncErrors().value(id));
    EXPECT_TRUE(shown("team-sync-retry"));
    // The timer's refresh hides the line again, even though the team still fails.
    page->tickRefresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("team-sync-error"); }, 10000));
    // The error stays in the state; only the page stops showing it. A timer refresh therefore must
    // not be read as proof that the team works again.
    EXPECT_FALSE(marek().teamSyncErrors().value(id).isEmpty());
}

TEST_F(TeamsScreenOnline, RenamingWithTheServiceStoppedKeepsTheNameAndSaysWhy) {
    const QString id = createTeam();
    open(olivia());
    page->openTeam(id);
    ASSERT_TRUE(settled(olivia()));
    // Stopped only after the refresh that comes with opening has settled, so the rename is the
    // request that meets the missing service.
    people.service().stop();
    click("team-settings");
    click("team-menu-edit");
    QQuickItem* name = need("team-manage-name");
    ASSERT_TRUE(name);
    name->setProperty("text", "Renamed");
    click("team-manage-save");
    QQuickItem* error = need("team-manage-error");
    ASSERT_TRUE(error);
    EXPECT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, 10000));
    // The dialog must stay open with its field enabled, so the typed name can be tried again,
    // while the state keeps the old name.
    EXPECT_TRUE(shown("team-manage-save"));
    EXPECT_EQ(olivia().teams().first().name, "Site Safety");
    EXPECT_TRUE(name->isEnabled());
}

TEST_F(TeamsScreenOnline, ARefusedLeaveKeepsTheTeamOpenWithTheServiceSentence) {
    const QString id = createTeam();
    joinMarek(id);
    // The service no longer knows the token Marek holds.
    TeamSpace forged = marek().teams().first();
    forged.token = QStringLiteral("not-the-token");
    marek().teamsState().setTeams({forged});
    open(marek());
    page->openTeam(id);
    // Opening refreshes the team; the refusal's line moves the header before the click.
    ASSERT_TRUE(settled(marek()));
    click("team-settings");
    click("team-menu-leave");
    click("team-confirm-accept");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->errorNotice().isEmpty(); }, 10000));
    // A refused leave must not drop the team locally: it stays open, stays in the list, and the
    // notice is the same sentence the state holds for that team.
    EXPECT_EQ(page->openTeamId(), id);
    EXPECT_EQ(page->errorNotice(), marek().teamSyncErrors().value(id));
    EXPECT_EQ(marek().teams().size(), 1);
}

TEST_F(TeamsScreenOnline, OwnerDeletesAConnectedTeam) {
    const QString id = createTeam();
    JobItem job = teamJob("job-1", "Ladder check");
    // The job is saved and awaited before the page opens, so the deletion has something to put in
    // the recovery vault.
    await(olivia().teamsState().saveTeamJobAndWait(id, job));
    open(olivia());
    page->openTeam(id);
    ASSERT_TRUE(settled(olivia()));
    click("team-settings");
    click("team-menu-delete");
    click("team-confirm-accept");
    ASSERT_TRUE(QTest::qWaitFor([&] { return olivia().teams().isEmpty(); }, 10000));
    settle();
    BRELT_WAIT_EQ(page->openTeamId(), "");
    BRELT_WAIT_EQ(page->errorNotice(), "");
    const QList<RecoveryEntry> kept = await(olivia().storage().recoveryRepository()->listAndPrune());
    // ASSERT stops the test on an empty list, so `first()` below is never called without an entry.
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().label, "Ladder check");
}

}  // namespace
