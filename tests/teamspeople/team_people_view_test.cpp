// The People tab, the member inspector and the access editor loaded offscreen from the real
// Teams page: the wide panel and the narrow overlay, and two people on a real service
// sharing a team. Any QML warning fails the test.

#include <gtest/gtest.h>

#include <QDir>
#include <cmath>
#include <deque>
#include <QImage>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "shell/theme.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/two_accounts.h"
#include "teams/team_dialogs.h"
#include "teams/team_life_cycle.h"
#include "teams/team_people_state.h"
#include "teams/teams_screen_state.h"
#include "support/view_test.h"
#include "support/test_helpers.h"

using brelt::test::await;
using brelt::test::TwoAccounts;
using brelt::test::ViewWindow;

// gtest looks for a printer in the namespace of the value's type. QString lives in the global one,
// so this stays outside the unnamed namespace below. Without it a failed comparison would not
// print the strings as readable text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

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

TeamSpace harbour() {
    TeamSpace t;
    t.id = QStringLiteral("harbour");
    t.name = QStringLiteral("Harbour Crew");
    t.ownerEmail = QStringLiteral("me@x.test");
    // The order here is the row order of the People tab: tests address Ana as row 1 and as
    // members[1], and Pat as row 3. Three active members and one invited give the counts in the
    // subtitle. Sam's name holds markup characters, so the views have to show such a name without
    // a QML warning.
    t.members = {
        member(QStringLiteral("Morgan Reyes"), QStringLiteral("me@x.test"), QStringLiteral("Active"),
               QStringLiteral("Owner")),
        member(QStringLiteral("Ana Ruiz"), QStringLiteral("ana@x.test")),
        member(QStringLiteral("Sam <b>Lee</b>"), QStringLiteral("sam@x.test"), QStringLiteral("Active"),
               QStringLiteral("Admin")),
        member(QStringLiteral("Pending Pat"), QStringLiteral("pat@x.test"), QStringLiteral("Invited"))};
    JobItem job;
    job.id = QStringLiteral("h1");
    job.title = QStringLiteral("Crane lift plan");
    job.status = QStringLiteral("ready");
    job.origin = QStringLiteral("team");
    job.claimedByEmail = QStringLiteral("ana@x.test");
    t.jobs = {job};
    return t;
}

using brelt::test::screenshotDir;

// One person's Teams page in a window of its own.
struct Screen {
    // Neither root nor page owns what it points to. page is a descendant of root, so it is valid
    // only while root exists.
    QQuickItem* root = nullptr;
    TeamsScreenState* page = nullptr;
    std::unique_ptr<ViewWindow> window;

    QQuickItem* find(const QString& name) const { return window->find(name); }
    QQuickItem* need(const QString& name) const { return window->need(name); }
    // A missing item and a hidden one both count as not shown. isVisible() is also false when a
    // parent is hidden, so an item inside a hidden panel does not pass.
    bool shown(const QString& name) const {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    void click(const QString& name) const {
        // Layouts settle on the next frame after a change; click where the item stands then.
        QTest::qWait(60);
        // Looked up after the wait, so an item that was created or replaced meanwhile is the one
        // that gets the click.
        if (QQuickItem* item = need(name)) window->click(item);
        QTest::qWait(50);
    }
    // Asks the loaded tab on each call instead of keeping a pointer, so it finds a tab that is
    // loaded later. Null until the content of tab 3 exists; that is the index the tests hand to
    // openTeam().
    TeamPeopleState* people() const {
        QQuickItem* tab = find(QStringLiteral("team-tab-content-3"));
        return tab ? tab->property("people").value<TeamPeopleState*>() : nullptr;
    }
    // The People tab's row of a member, by e-mail; -1 when not listed.
    int row(const QString& email) const {
        // The match is exact and case-sensitive, and -1 also stands for a People tab that is not
        // loaded.
        TeamPeopleState* p = people();
        return p ? int(p->listedEmails().indexOf(email)) : -1;
    }
    // Read anew on each call, so it shows the effect of the step before. An empty map means that
    // no inspector shows: it was closed, a filter hides the member, or there is no People tab.
    QVariantMap inspector() const { return people() ? people()->inspector() : QVariantMap{}; }
    // The rights the member inspector shows as held.
    QStringList heldRights() const {
        // Keeps the inspector's own order, so a test can compare the whole list and notice an
        // extra right as well as a missing one. An inspector without rights gives an empty list.
        QStringList held;
        for (const QVariant& right : inspector().value(QStringLiteral("rights")).toList())
            if (right.toMap().value(QStringLiteral("on")).toBool())
                held << right.toMap().value(QStringLiteral("label")).toString();
        return held;
    }
    // A fatal assertion leaves this method but not the test that called it: a failed grab fails
    // the test, and its next steps still run.
    void screenshot(const QString& name) const {
        QTest::qWait(300);
        const QImage image = window->window()->grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(screenshotDir() + "/" + name + ".png"));
    }
};

// The shared part of the local and the online fixture: one QML engine and one or more Teams pages,
// each in its own window. The derived fixtures supply the state a page works on, either seeded
// locally or tied to a service.
class TeamPeopleView : public ::testing::Test {
protected:
    // Runs before any member is destroyed. A derived fixture's state goes before the members of
    // this class, so the windows are closed here, while the states they show still exist.
    void TearDown() override {
        for (Screen& s : screens) s.window.reset();
    }
    // Loads a page on the given state and keeps it in screens. The state is passed by pointer, so
    // it must outlive the page. The load check is an EXPECT because gtest's ASSERT needs a
    // function that returns void.
    Screen& open(PellivaneState& on, int width = 1500, int height = 900) {
        Screen s;
        s.root = qobject_cast<QQuickItem*>(qml.create("TeamsScreen", {{"state", QVariant::fromValue(&on)}}));
        EXPECT_NE(s.root, nullptr) << qml.warnings().join('\n').toStdString();
        s.window = std::make_unique<ViewWindow>(s.root, width, height);
        s.page = s.root->findChild<TeamsScreenState*>();
        QTest::qWait(50);
        screens.push_back(std::move(s));
        return screens.back();
    }
    // The engine holds one Theme, which its pages share, so a change made through this pointer
    // reaches the open windows too.
    ThemeData* theme() {
        return qml.engine().singletonInstance<ThemeData*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    }

    // Declared before screens and so destroyed after them: the engine is still there when the last
    // window goes.
    brelt::test::QmlHarness qml;
    std::deque<Screen> screens;  // references stay valid as screens are added
};

class TeamPeopleLocal : public TeamPeopleView {
protected:
    void SetUp() override {
        await(state.initialise());
        // The same e-mail as ownerEmail in harbour(), so the tests act as the team's owner.
        StateSeed::setProfile(state, QStringLiteral("Morgan Reyes"), QStringLiteral("me@x.test"));
        StateSeed::load(state, {{"reduceMotion", true}, {"teams", seedRecords(QList<TeamSpace>{harbour()})}});
    }
    PellivaneState state;
};

TEST_F(TeamPeopleLocal, WidePanelNarrowOverlayAndEscape) {
    Screen& s = open(state, 1500, 900);
    s.page->openTeam(QStringLiteral("harbour"), 3);
    ASSERT_TRUE(s.need(QStringLiteral("team-people-table")));
    ASSERT_NE(s.people(), nullptr);
    EXPECT_EQ(s.people()->listedEmails(),
              (QStringList{"me@x.test", "ana@x.test", "sam@x.test", "pat@x.test"}));
    EXPECT_EQ(s.people()->subtitle(), "3 members with access to Harbour Crew. 1 pending invitation.");
    // Opening the team selects its first member, and the wide layout shows the panel at once.
    QQuickItem* panel = s.need(QStringLiteral("team-attached-panel"));
    ASSERT_TRUE(panel);
    EXPECT_DOUBLE_EQ(panel->width(), 416);
    // The first row is the viewer, who owns the team. The inspector offers no access editor for
    // the owner.
    EXPECT_EQ(s.inspector().value("owner").toBool(), true);
    EXPECT_FALSE(s.shown(QStringLiteral("member-manage-access")));

    // A member's details: the claimed job, the rights, and the owner's actions.
    s.window->click(s.need(QStringLiteral("team-people-row-1")));
    EXPECT_EQ(s.page->selectedMemberEmail(), "ana@x.test");
    EXPECT_EQ(s.inspector().value("assignedJobs").toList().size(), 1);
    // The seed sets no permissions on Ana, so these two rights come from the defaults of the
    // Member role.
    EXPECT_EQ(s.heldRights(), (QStringList{"Upload documents", "Manage folders"}));
    EXPECT_TRUE(s.shown(QStringLiteral("member-manage-access")));
    EXPECT_TRUE(s.shown(QStringLiteral("member-remove")));

    // Closing keeps the selection; selecting again reopens.
    s.click(QStringLiteral("team-inspector-close"));
    // The selection and the open inspector are separate pieces of state. The inspector needs both,
    // so closing it empties the map while the e-mail stays.
    EXPECT_EQ(s.page->selectedMemberEmail(), "ana@x.test");
    EXPECT_TRUE(s.inspector().isEmpty());
    s.window->click(s.need(QStringLiteral("team-people-row-1")));
    EXPECT_FALSE(s.inspector().isEmpty());

    // A search that hides the selection removes the inspector.
    s.people()->setMemberQuery(QStringLiteral("pat"));
    // Ana does not match "pat", so her row goes and the inspector with it. Her selection is kept
    // underneath, which is why clearing the filters brings the inspector back without a click.
    EXPECT_TRUE(s.inspector().isEmpty());
    s.people()->clearFilters();
    EXPECT_FALSE(s.inspector().isEmpty());

    // Narrow: the inspector the user opened shows as an overlay; Escape closes it and the
    // member stays selected; selecting again reopens it, and the scrim closes it too.
    s.window->resize(1000, 800);
    ASSERT_TRUE(s.need(QStringLiteral("team-attached-scrim")));
    QQuickItem* overlay = s.need(QStringLiteral("team-attached-overlay-content"));
    ASSERT_TRUE(overlay);
    EXPECT_DOUBLE_EQ(overlay->width(), 416);
    s.window->key(Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_FALSE(s.shown(QStringLiteral("team-attached-scrim")));
    EXPECT_FALSE(s.page->detailsOpen());
    EXPECT_EQ(s.page->selectedMemberEmail(), "ana@x.test");
    s.window->click(s.need(QStringLiteral("team-people-row-2")));
    ASSERT_TRUE(s.need(QStringLiteral("team-attached-scrim")));
    EXPECT_EQ(s.page->selectedMemberEmail(), "sam@x.test");
    s.window->click(s.need(QStringLiteral("team-people-row-0")));  // under the scrim
    EXPECT_FALSE(s.shown(QStringLiteral("team-attached-scrim")));
    EXPECT_EQ(s.page->selectedMemberEmail(), "sam@x.test");
}

TEST_F(TeamPeopleLocal, AccessEditorBoxesFollowTheRoleAndTheDefaults) {
    Screen& s = open(state, 1500, 900);
    s.page->openTeam(QStringLiteral("harbour"), 3);
    s.window->click(s.need(QStringLiteral("team-people-row-1")));
    s.click(QStringLiteral("member-manage-access"));
    ASSERT_TRUE(s.shown(QStringLiteral("team-member-access-editor")));
    const auto deleteBox = [&] {
        QQuickItem* box = s.need(QStringLiteral("team-member-access-deleteDocuments"));
        return box && box->property("checked").toBool();
    };
    EXPECT_FALSE(deleteBox());
    // The owner changes the role by drop-down; an administrator's defaults check every box.
    EXPECT_TRUE(s.shown(QStringLiteral("team-member-access-role-m-ana@x.test")));
    s.people()->setAccessRole(QStringLiteral("admin"));
    EXPECT_TRUE(deleteBox());
    // A single right can differ from the role's defaults. The defaults button then restores those
    // of the role in the draft, which is still administrator.
    s.people()->setAccessRight(QStringLiteral("deleteDocuments"), false);
    EXPECT_FALSE(deleteBox());
    s.click(QStringLiteral("team-member-access-defaults"));
    EXPECT_TRUE(deleteBox());
    // Throws the draft away, and the save below depends on that: Ana is a plain member again when
    // the editor reopens, so the click on "Edit documents" checks the box. With the administrator
    // draft kept, it would uncheck it.
    s.click(QStringLiteral("team-member-access-cancel"));
    EXPECT_FALSE(s.shown(QStringLiteral("team-member-access-editor")));
    EXPECT_TRUE(s.shown(QStringLiteral("member-manage-access")));

    // Saved on a local team: the details show the new role and the shell hears the message.
    auto* dialogs = qml.engine().singletonInstance<TeamDialogs*>(qmlTypeId("Brelt", 1, 0, "TeamDialogs"));
    QSignalSpy notices(dialogs, &TeamDialogs::notice);
    s.people()->manageAccess(QStringLiteral("ana@x.test"));
    s.window->click(s.need(QStringLiteral("team-member-access-editDocuments")));
    s.click(QStringLiteral("team-member-access-save"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices.size() == 1; }, 5000));
    EXPECT_EQ(notices.first().first().toString(), "Member access saved.");
    EXPECT_TRUE(s.heldRights().contains("Edit documents"));
    // flag() can come back empty when the right is not set for the member; value_or() counts that
    // as not granted.
    EXPECT_TRUE(
        state.teams().first().members[1].permissions.flag(TeamPermission::editDocuments).value_or(false));
}

TEST_F(TeamPeopleLocal, ScreenshotsLightAndDarkWideAndNarrow) {
    for (const bool dark : {false, true}) {
        const QString tone = dark ? "dark" : "light";
        Screen& s = open(state, 1500, 880);
        // Under the "system" theme the platform's setting decides between light and dark, so the
        // next line controls the tone.
        theme()->setThemeName("system");
        theme()->setPlatformDark(dark);
        s.page->openTeam(QStringLiteral("harbour"), 3);
        s.window->click(s.need(QStringLiteral("team-people-row-1")));
        s.screenshot("team-people-wide-" + tone);
        s.people()->manageAccess(QStringLiteral("ana@x.test"));
        s.screenshot("team-member-access-" + tone);
        s.click(QStringLiteral("team-member-access-cancel"));
        s.window->resize(980, 760);
        // The inspector the user opened stays open: on a narrow window it is the overlay.
        ASSERT_TRUE(s.need(QStringLiteral("team-attached-scrim")));
        s.screenshot("team-people-overlay-" + tone);
        // Drops the window but keeps the entry in the deque. TearDown meets a null pointer there,
        // on which reset() does nothing.
        s.window.reset();
    }
}

// A row's menu opens by its button and stays inside the window: the pending member is the last
// row of a short window, and its button is the last column of a table wider than the window.
TEST_F(TeamPeopleLocal, MemberMenuNearTheEdgesStaysInsideTheWindow) {
    struct Case {
        QSize size;
        bool dark;
    };
    for (const Case& c : {Case{QSize(900, 520), false}, Case{QSize(760, 440), true}}) {
        Screen& s = open(state, c.size.width(), c.size.height());
        theme()->setThemeName("system");
        theme()->setPlatformDark(c.dark);
        // The shell gives its window the theme's palette, which the menu draws with.
        auto* palette = qobject_cast<QQuickItem*>(qml.create(QStringLiteral("WindowPalette")));
        ASSERT_NE(palette, nullptr);
        // Two parents for two jobs: the QObject parent owns the palette and deletes it with the
        // page, while the parent item set on the next line puts it into the window's scene.
        palette->setParent(s.root);
        palette->setParentItem(s.root);
        s.page->openTeam(QStringLiteral("harbour"), 3);
        ASSERT_TRUE(s.need(QStringLiteral("team-people-table")));
        const int pending = s.row(QStringLiteral("pat@x.test"));
        ASSERT_EQ(pending, 3);
        for (const int row : {1, pending}) {
            const QString where =
                QStringLiteral("%1x%2 row %3").arg(c.size.width()).arg(c.size.height()).arg(row);
            QQuickItem* button = s.need(QStringLiteral("team-member-menu-%1").arg(row));
            s.window->click(button);
            QQuickItem* menu = s.need(QStringLiteral("team-member-menu-view"));
            ViewWindow::waitForItsPopup(menu);
            s.window->waitForFrame();
            QQuickItem* box = menu;
            // Climbs from the menu's content to the outermost item of the popup, the one whose
            // parent is the window's overlay. Measuring the content alone could leave out space
            // around it. If no overlay is found, it stops one level below the top item.
            while (box->parentItem() && box->parentItem()->parentItem() &&
                   !box->parentItem()->inherits("QQuickOverlay"))
                box = box->parentItem();
            const QRectF inScene = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
            const QRectF buttonInScene =
                button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            const QRectF windowRect(0, 0, s.window->window()->width(), s.window->window()->height());
            // A menu collapsed to a thin strip would fit the window too, so its height is checked
            // first.
            EXPECT_GT(inScene.height(), 60) << where.toStdString();
            EXPECT_TRUE(windowRect.contains(inScene))
                << where.toStdString() << ": the menu stands at " << inScene.x() << "," << inScene.y() << " "
                << inScene.width() << "x" << inScene.height();
            // By its button, not wherever the pointer last was, and not over it.
            EXPECT_LT(std::abs(inScene.right() - buttonInScene.right()), 24) << where.toStdString();
            // Entirely above or entirely below the button, with one unit allowed for rounding.
            EXPECT_TRUE(inScene.bottom() <= buttonInScene.top() + 1 ||
                        inScene.top() >= buttonInScene.bottom() - 1)
                << where.toStdString() << ": the menu covers its own button";
            if (row == pending)
                s.screenshot(QStringLiteral("team-member-menu-edge-") + (c.dark ? "dark" : "light"));
            // The next turn looks for a menu with the same object name, so this one has to be gone
            // first.
            s.window->key(Qt::Key_Escape);
            s.window->waitPopupsClosed();
        }
        s.window.reset();
    }
}

// ---- Two people on the service ---------------------------------------------------------------

bool settled(PellivaneState& state) {
    // The three conditions have to hold at the same check: no background team work, no team write
    // in flight and no sync running. After 15 seconds the result is false, so callers assert it.
    return QTest::qWaitFor(
        [&] {
            return state.teamsState().backgroundTeamWork() == 0 && state.teamWritesInFlight() == 0 &&
                   !state.teamsState().teamSyncRunning();
        },
        15000);
}

// Two people with a state each, on the service that TwoAccounts starts. What one does reaches the
// other through that service, so a test syncs the other side before it looks there.
class TeamPeopleOnline : public TeamPeopleView {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so nothing runs against a
        // service that did not start.
        ASSERT_TRUE(people.start()) << people.error().toStdString();
        // Clicks land where the buttons stand, not where a sliding panel is passing.
        StateSeed::load(olivia(), {{"reduceMotion", true}}, Change::Settings);
        StateSeed::load(marek(), {{"reduceMotion", true}}, Change::Settings);
    }
    PellivaneState& olivia() { return people.first(); }
    PellivaneState& marek() { return people.second(); }
    // Settles first, so that this person's own writes are through before the sync starts, and
    // again afterwards for work the sync sets off. A failed assertion here returns to the test,
    // which carries on.
    void sync(PellivaneState& state) {
        ASSERT_TRUE(settled(state));
        await(state.teamsState().syncTeamWorkspaces());
        ASSERT_TRUE(settled(state));
    }
    TwoAccounts people;
};

TEST_F(TeamPeopleOnline, OwnerGrantsRightsPromotesAndRemovesAMember) {
    const QString marekEmail = TwoAccounts::kSecond.email;
    // The id is available at once, while the work of creating the team may still be running; the
    // invitation therefore waits for settled().
    const QString id =
        olivia().teamsState().createTeam(QStringLiteral("Site Safety"), QStringLiteral("Inspections"));
    ASSERT_TRUE(settled(olivia()));
    await(olivia().teamsState().inviteMember(id, QStringLiteral("Marek"), marekEmail,
                                             QStringLiteral("member")));
    const QString code =
        olivia().teamsState().lifeCycle().privateTeamInvitationCode(olivia().teams().first());
    ASSERT_FALSE(marek().teamsState().joinTeam(code).has_value());
    ASSERT_TRUE(settled(marek()));

    // This reference is still used after open() adds Marek's screen, which works because growing a
    // deque at its end does not move its elements.
    Screen& a = open(olivia());
    a.page->openTeam(id, 3);
    sync(olivia());
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.row(marekEmail) >= 0; }, 5000));
    TeamPeopleState* ap = a.people();
    EXPECT_EQ(ap->rows()->value(a.row(marekEmail), rows::PersonStatus).toString(), "Active");

    // A grants Marek "Delete documents".
    ap->selectMember(marekEmail);
    a.click(QStringLiteral("member-manage-access"));
    ASSERT_TRUE(a.shown(QStringLiteral("team-member-access-editor")))
        << QJsonDocument::fromVariant(a.inspector()).toJson().toStdString();
    a.window->click(a.need(QStringLiteral("team-member-access-deleteDocuments")));
    a.click(QStringLiteral("team-member-access-save"));
    // The save goes to the service, so the closing of the editor is awaited rather than expected
    // at once.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !a.shown(QStringLiteral("team-member-access-editor")); }, 10000));
    EXPECT_EQ(a.page->accessError(), "");

    // Marek's own inspector shows it.
    Screen& b = open(marek());
    b.page->openTeam(id, 3);
    sync(marek());
    b.people()->selectMember(marekEmail);
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.heldRights().contains("Delete documents"); }, 5000))
        << b.heldRights().join(", ").toStdString();

    // A's note to Marek stays on A's device through a sync.
    ASSERT_TRUE(a.shown(QStringLiteral("member-message")))
        << QJsonDocument::fromVariant(a.inspector()).toJson().toStdString()
        << a.page->selectedMemberEmail().toStdString() << a.page->memberDetailsOpen();
    a.click(QStringLiteral("member-message"));
    QQuickItem* composer = a.need(QStringLiteral("member-notes-composer"));
    ASSERT_TRUE(composer);
    composer->setProperty("text", QStringLiteral("Check the east gate"));
    a.click(QStringLiteral("member-notes-send"));
    a.click(QStringLiteral("member-notes-close"));
    QTest::qWait(400);
    sync(olivia());
    QString marekId;
    // Direct messages are filed under the member's id, which the test does not know beforehand, so
    // it is looked up by e-mail. The stored address is lower-cased and the constant is not, so the
    // constant has to be lower-case already.
    for (const TeamMember& m : olivia().teams().first().members)
        if (m.email.toLower() == marekEmail) marekId = m.id;
    ASSERT_FALSE(marekId.isEmpty());
    // Exactly one: the sync neither dropped the note nor added it a second time.
    ASSERT_EQ(olivia().contactsState().directMessages().value(marekId).size(), 1);
    EXPECT_EQ(olivia().contactsState().directMessages().value(marekId).first().body, "Check the east gate");

    // A makes Marek an administrator; his settings menu then offers only "Leave team".
    a.click(QStringLiteral("member-change-role"));
    ASSERT_TRUE(a.need(QStringLiteral("team-member-access-editor")));
    ap->setAccessRole(QStringLiteral("admin"));
    a.click(QStringLiteral("team-member-access-save"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !a.shown(QStringLiteral("team-member-access-editor")); }, 10000));
    EXPECT_EQ(a.inspector().value("roleLabel").toString(), "Administrator");
    // Marek's own state has to fetch the new role before his menu can follow it.
    sync(marek());
    b.click(QStringLiteral("team-settings"));
    EXPECT_TRUE(b.need(QStringLiteral("team-menu-leave")));
    EXPECT_FALSE(b.shown(QStringLiteral("team-menu-edit")));
    EXPECT_FALSE(b.shown(QStringLiteral("team-menu-delete")));
    // Closes the menu, so that it is not in the way of the later click on the refresh button.
    b.window->key(Qt::Key_Escape);
    QTest::qWait(300);

    // A removes Marek, confirmed.
    a.click(QStringLiteral("member-remove"));
    a.click(QStringLiteral("team-confirm-accept"));
    // Olivia alone is left. The state is checked before the row, because the list follows the
    // state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return olivia().teams().first().members.size() == 1; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return a.row(marekEmail) == -1; }, 3000));
    EXPECT_EQ(a.page->errorNotice(), "");

    // Marek's manual refresh shows the service's refusal, with Retry.
    b.click(QStringLiteral("team-refresh"));
    // Marek's page still had the team open when the service no longer counted him as a member, so
    // the refresh just clicked was refused.
    QQuickItem* line = b.need(QStringLiteral("team-sync-error-text"));
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->property("text").toString().startsWith("Could not refresh the shared workspace. "))
        << line->property("text").toString().toStdString();
    EXPECT_TRUE(b.shown(QStringLiteral("team-sync-retry")));
}

}  // namespace
