/*
 * Drives the main window with clicks and keys, and checks which intents it sends and on which page
 * it ends. SetUp seeds a workspace, builds the shell over it and connects a recorder to the intent
 * signals, which fills the list of what was heard. The tests hand their triggers to expect, which
 * returns to the dashboard, empties that list, runs the trigger, compares, and closes the editor
 * that a session, job or template intent opened. File previews and the contact profile are closed
 * by the test itself, since whatever stays open would cover the next trigger.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include <functional>
#include <memory>

#include "page_logic_fixtures.h"
#include "pages_seed.h"
#include "shell/pellivane_app_model.h"
#include "shell/pellivane_shell_state.h"
#include "shell/workspace_intents.h"
#include "state/app_state.h"
#include "support/qml_harness.h"
#include "support/view_test.h"

using namespace pagetest;
using brelt::test::ViewWindow;

namespace {

// The main window over a workspace with one of everything that the dashboard, the search and
// the notification centre can open. Every intent is written down as "name:arguments".
class Intents : public ::testing::Test {
protected:
    void SetUp() override {
        const RecordTime now = RecordTime::now();
        const RecordTime today =
            RecordTime::fromLocal(now.fields().year, now.fields().month, now.fields().day);
        // The session starts at local midnight and lasts 1439 minutes, so it belongs to today and
        // is still running at practically any hour the test is run.
        pages_test::setWorkspace(workspace, {job("j1", "Hose reel", today)},
                                 {session("s1", "Drill", today, 0, 1439)});
        JobTemplate risk;
        risk.id = QStringLiteral("t1");
        risk.name = QStringLiteral("Fire risk");
        TeamSpace alpha;
        alpha.id = QStringLiteral("team-a");
        alpha.name = QStringLiteral("Alpha crew");
        alpha.members = {TeamMember{.id = QStringLiteral("m1"),
                                    .name = QStringLiteral("Cara Lind"),
                                    .email = QStringLiteral("cara@x.example")}};
        alpha.files = {TeamFile{.id = QStringLiteral("tf1"), .name = QStringLiteral("Rota.pdf")}};
        alpha.messages = {TeamMessage{.id = QStringLiteral("msg1"),
                                      .sender = QStringLiteral("Dev"),
                                      .senderEmail = QStringLiteral("dev@x.example"),
                                      .body = QStringLiteral("Drill moved"),
                                      .sentAt = now}};
        TeamSpace wardens;
        wardens.id = QStringLiteral("team-w");
        wardens.name = QStringLiteral("Wardens");
        // The order of the teams matters: the tests expect selectedTeamIndex to be 0 for Alpha
        // crew and 1 for Wardens. The ids given above are the ones the intents must carry.
        pages_test::setRecords(workspace, {risk}, {alpha, wardens}, {file("f1", "Site plan.pdf", today)}, {});
        pages_test::setReduceMotion(workspace, true);

        shellState = std::make_unique<PellivaneShellState>(shellServicesFor(workspace));
        shellState->setWorkspaceState(&workspace);
        shell = qobject_cast<QQuickItem*>(qml.create(
            QStringLiteral("PellivaneShell"), {{"shellState", QVariant::fromValue(shellState.get())}}));
        ASSERT_NE(shell, nullptr);
        view = std::make_unique<ViewWindow>(shell, 1400, 900);
        WorkspaceIntents* intents = WorkspaceIntents::of(shell);
        ASSERT_NE(intents, nullptr);
        // The slots below capture this lambda by value, so their copies stay valid after SetUp
        // returns.
        const auto note = [this](const QString& what) { heard << what; };
        connect(intents, &WorkspaceIntents::openJob, [=](const QString& id) { note("openJob:" + id); });
        connect(intents, &WorkspaceIntents::editJob, [=](const QString& id) { note("editJob:" + id); });
        connect(intents, &WorkspaceIntents::createJob, [=] { note("createJob"); });
        connect(intents, &WorkspaceIntents::openSession,
                [=](const QString& id) { note("openSession:" + id); });
        connect(intents, &WorkspaceIntents::addSession, [=] { note("addSession"); });
        connect(intents, &WorkspaceIntents::openTemplate,
                [=](const QString& id) { note("openTemplate:" + id); });
        connect(intents, &WorkspaceIntents::createTemplate, [=] { note("createTemplate"); });
        connect(intents, &WorkspaceIntents::openTeam, [=](const QString& id) { note("openTeam:" + id); });
        connect(intents, &WorkspaceIntents::openConversation,
                [=](const QString& id) { note("openConversation:" + id); });
        connect(intents, &WorkspaceIntents::openContact,
                [=](const QString& email) { note("openContact:" + email); });
        // Both arguments are written with a comma between them, so a Library file, which has no
        // team, reads "openFile:f1," and a team's file "openFile:tf1,team-a".
        connect(intents, &WorkspaceIntents::openFile,
                [=](const QString& id, const QString& team) { note("openFile:" + id + "," + team); });
        view->need(QStringLiteral("headerBell"));
    }
    template <class Signal, class Slot>
    void connect(WorkspaceIntents* intents, Signal signal, Slot slot) {
        // The shell is the context object, so the connections end when it is destroyed.
        QObject::connect(intents, signal, shell, slot);
    }

    WorkspacePage::Page page() const { return shellState->navigation()->selectedPage(); }
    // The first shown item whose text reads `text`.
    static QQuickItem* withText(QQuickItem* from, const QString& text) {
        // A hidden item ends the search of its whole branch. The walk looks at the parent first
        // and then at its children in order, so of several equal texts the outermost on the first
        // matching branch wins.
        if (!from || !from->isVisible()) return nullptr;
        // The whole text must match: "Open" does not hit "Open job". An item without a text
        // property yields an empty string here, so it cannot match a real label.
        if (from->property("text").toString() == text) return from;
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* hit = withText(child, text)) return hit;
        return nullptr;
    }
    // Starts at the root of the window and not at the shell, and so also reaches the entries of a
    // menu opened over the page.
    QQuickItem* withText(const QString& text) const { return withText(view->window()->contentItem(), text); }
    void clickText(const QString& text) {
        QQuickItem* item = nullptr;
        // The condition stores the item it finds, so the click uses what the last poll saw. A
        // failed ASSERT leaves this function alone; the caller runs on, and a second clickText in
        // the same trigger is still tried.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (item = withText(text)); }, 2000)) << text.toStdString();
        view->click(item);  // once the menu that has just opened is in place
    }
    // Runs one trigger from the dashboard with nothing heard yet, and returns what was heard
    // and on which page the window ended.
    void expect(const std::function<void()>& trigger, WorkspacePage::Page landsOn, const QStringList& intents,
                const char* what) {
        // All triggers share the checks below; the trace names the one that failed.
        SCOPED_TRACE(what);
        // Since the start is the dashboard, a trigger expected to land there is one that must
        // leave the page as it is.
        shellState->navigateTo(WorkspacePage::Dashboard);
        // The previous trigger's pop-up has finished its closing motion.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !view->find("globalSearchCaption") && !view->find("notificationList"); }, 2000));
        view->waitPopupsClosed();
        // Emptied after the old pop-ups are gone and just before the trigger, so that nothing left
        // from the previous round is counted.
        heard.clear();
        trigger();
        // Waits for at least the expected number of intents, not for an exact list: a surplus or
        // wrong intent ends the wait and is then reported by the comparison below, with its
        // contents.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return page() == landsOn && heard.size() >= intents.size(); }, 2000))
            << "on page " << int(page());
        // Anything else the trigger sets off is heard before the list is compared.
        brelt::test::processEvents();
        EXPECT_EQ(page(), landsOn);
        EXPECT_EQ(heard, intents);
        // A session intent opens the session editor over the page; it is closed again so the
        // next trigger reaches the page.
        if (!heard.filter("Session").isEmpty()) {
            // The filter looks for a part of the name, so it takes both "openSession:s1" and
            // "addSession"; the job and template filters below work alike. Intents for teams,
            // contacts and files match none of the three, and nothing is closed for them here.
            EXPECT_TRUE(QTest::qWaitFor([&] { return view->find("sessionEditorTitle") != nullptr; }, 2000));
            // The click outside has to wait until the pop-up is in place, or it could arrive
            // before there is anything to dismiss.
            ViewWindow::waitForItsPopup(view->find("sessionEditorTitle"));
            // The point (2, 2) is in the window's corner, outside the editor, and a press there
            // closes it.
            QTest::mouseClick(view->window(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
            EXPECT_TRUE(QTest::qWaitFor([&] { return view->find("sessionEditorTitle") == nullptr; }, 2000));
        }
        // A job intent opens the job editor or the job record the same way.
        if (!heard.filter("Job").isEmpty()) {
            // Opening a job shows its record, while editing and creating show the editor, so the
            // item to wait for depends on which intent was heard.
            const QString opened = heard.filter("openJob").isEmpty() ? "jobEditorName" : "jobRecordTitle";
            EXPECT_TRUE(QTest::qWaitFor([&] { return view->find(opened) != nullptr; }, 2000))
                << opened.toStdString();
            ViewWindow::waitForItsPopup(view->find(opened));
            QTest::mouseClick(view->window(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
            EXPECT_TRUE(QTest::qWaitFor([&] { return view->find(opened) == nullptr; }, 2000));
        }
        // A template intent opens the template designer; Close takes it away unchanged.
        if (!heard.filter("Template").isEmpty()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return view->find("templateEditorClose") != nullptr; }, 2000));
            view->click(view->find("templateEditorClose"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return view->find("templateEditorClose") == nullptr; }, 3000));
        }
    }
    // Types the query, moves `down` rows from the first with the arrow key, and opens that row.
    void search(const QString& query, int down = 0) {
        // Ctrl+K brings up the search from the keyboard. An empty query types nothing, which
        // leaves the quick actions listed, and with `down` at 0 Return opens the first row.
        view->key(Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->find("globalSearchCaption") != nullptr; }));
        // Keys go to the search field once it has focus.
        BRELT_WAIT_UNTIL(view->window()->activeFocusItem() &&
                         view->window()->activeFocusItem()->inherits("QQuickTextInput"));
        view->type(query);
        for (int i = 0; i < down; ++i) view->key(Qt::Key_Down);
        view->key(Qt::Key_Return);
    }
    // The id is the kind of notification followed by the ids of its record, as in "job:j1" or
    // "team-message:team-a:msg1"; the row's object name puts "notification-" before it.
    void notification(const QString& id) {
        view->click(view->find("headerBell"));
        QQuickItem* row = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (row = view->find("notification-" + id)); }));
        view->click(row);
    }

    PellivaneState workspace;
    std::unique_ptr<PellivaneShellState> shellState;
    brelt::test::QmlHarness qml;
    QQuickItem* shell = nullptr;
    std::unique_ptr<ViewWindow> view;
    QStringList heard;
};

TEST_F(Intents, DashboardAsksForEveryPageAndEditor) {
    using namespace WorkspacePage;
    // Links to a whole page change the page and send no intent. Rows and menu entries for a job or
    // session do the reverse: the intent is sent and the dashboard stays.
    expect([&] { clickText("View all jobs"); }, Jobs, {}, "today card");
    expect([&] { view->click(view->find("dashboard-job-j1")); }, Dashboard, {"openJob:j1"}, "job row");
    // The first text is the ellipsis on the job's menu button. The comma runs the two clicks in
    // order, and the second one polls until the menu's entry is shown.
    expect([&] { clickText("\u22EF"), clickText("Open job"); }, Dashboard, {"openJob:j1"}, "job menu, open");
    expect([&] { clickText("\u22EF"), clickText("Edit job"); }, Dashboard, {"editJob:j1"}, "job menu, edit");
    expect([&] { clickText("Schedule"); }, Schedules, {}, "schedule card");
    expect([&] { view->click(view->find("dashboard-session-s1")); }, Dashboard, {"openSession:s1"},
           "session row");
    expect([&] { clickText("View all documents"); }, Library, {}, "documents card");
    expect([&] { clickText("Site plan.pdf"); }, Library, {}, "document row");
    expect([&] { clickText("Open"); }, Assistant, {}, "assistant card");
    expect([&] { clickText("Create"), clickText("Create a job"); }, Dashboard, {"createJob"}, "create job");
    expect([&] { clickText("Create"), clickText("Plan a session"); }, Dashboard, {"addSession"},
           "plan session");
    expect([&] { clickText("Create"), clickText("New template"); }, Dashboard, {"createTemplate"},
           "new template");
    expect(
        [&] {
            // Focus is given directly, without a click, so that the typed question and Return go
            // to this field.
            view->find("dashboard-assistant-input")->forceActiveFocus();
            view->type(QStringLiteral("what is due"));
            view->key(Qt::Key_Return);
        },
        Assistant, {}, "question");
}

TEST_F(Intents, SearchResultsOpenTheirPageAndTheirRecord) {
    using namespace WorkspacePage;
    // Unlike the dashboard's own job row, a search result also moves to the page of its record
    // before or after sending the intent; files are the exception and stay on the dashboard.
    expect([&] { search("hose"); }, Jobs, {"openJob:j1"}, "job");
    expect([&] { search("drill"); }, Schedules, {"openSession:s1"}, "session");
    expect([&] { search("fire risk"); }, Templates, {"openTemplate:t1"}, "template");
    expect([&] { search("site plan"); }, Dashboard, {"openFile:f1,"}, "library file");
    // A Library file shows its preview over the page until "Close preview".
    clickText("Close preview");
    // The dialog is looked up as a QObject and must be gone altogether before the next search
    // starts.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !view->window()->contentItem()->findChild<QObject*>("library-file-preview-dialog"); },
        3000));
    expect([&] { search("rota"); }, Dashboard, {"openFile:tf1,team-a"}, "team file");
    // A team file shows the same thumbnail under its name and its team's, until "Close preview".
    QObject* teamPreview = nullptr;
    // The poll keeps the dialog it finds, because the checks on its title, its thumbnail and its
    // close button all search inside that one object.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (teamPreview =
                        view->window()->contentItem()->findChild<QObject*>("team-file-preview-dialog"));
        },
        3000));
    EXPECT_EQ(teamPreview->findChild<QObject*>("team-file-preview-title")->property("text").toString(),
              "Rota.pdf");
    EXPECT_NE(teamPreview->findChild<QObject*>("libraryFilePreview"), nullptr);
    view->click(qobject_cast<QQuickItem*>(teamPreview->findChild<QObject*>("team-file-preview-close")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !view->window()->contentItem()->findChild<QObject*>("team-file-preview-dialog"); },
        3000));
    // The person is found by name, but the intent carries the email address and not the member id
    // "m1".
    expect([&] { search("cara"); }, People, {"openContact:cara@x.example"}, "person");
    // A person shows their private contact profile over the page until it is closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->find("member-profile-close") != nullptr; }, 2000));
    view->click(view->find("member-profile-close"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->find("member-profile-close") == nullptr; }, 3000));
    expect([&] { search("wardens"); }, Teams, {"openTeam:team-w"}, "team");
    EXPECT_EQ(workspace.selectedTeamIndex(), 1);
    // The quick actions of an empty query, in their order.
    expect([&] { search(""); }, Schedules, {"addSession"}, "add a schedule block");
    // The number is how many times Down is pressed, so 1 picks the second action and 4 the fifth.
    // The last two just change the page and send nothing.
    expect([&] { search("", 1); }, Jobs, {"createJob"}, "create a job");
    expect([&] { search("", 2); }, Templates, {"createTemplate"}, "build a template");
    expect([&] { search("", 3); }, Assistant, {}, "ask the assistant");
    expect([&] { search("", 4); }, Teams, {}, "open my team");
}

TEST_F(Intents, NotificationsOpenTheirPageAndTheirRecord) {
    using namespace WorkspacePage;
    // A session's notification stops at the Schedules page without an intent, whereas the same
    // session found by search opens its editor.
    expect([&] { notification("schedule:s1"); }, Schedules, {}, "session");
    expect([&] { notification("job:j1"); }, Jobs, {"openJob:j1"}, "job");
    // The notification's id names both team and message, but the intent passes on the team alone.
    expect([&] { notification("team-message:team-a:msg1"); }, Teams, {"openTeam:team-a"}, "team message");
    EXPECT_EQ(workspace.selectedTeamIndex(), 0);
    // Each of the three notifications opened above has been marked as read.
    EXPECT_EQ(workspace.readNotificationIds().size(), 3);
}

}  // namespace
