/*
 * Runs the main window's QML over a real workspace state and drives it as a user would, with
 * clicks, keys and page intents. Each test gives the shell state its workspace, creates the window
 * from it and then looks up items by name. Input and results are not immediate, so the tests wait
 * for a dialog to open, take focus or close before the next step. What the window shows is checked
 * together with the selected page or the ids marked read.
 */
#include <gtest/gtest.h>

#include <QQuickItem>

#include "shell/pellivane_shell_state.h"
#include "shell/workspace_intents.h"
#include "state/app_state.h"
#include "support/qml_harness.h"
#include "support/view_test.h"

namespace {

// The search dialog takes keys once its field has focus.
void waitForSearchField(const brelt::test::ViewWindow& view) {
    // Polls while events are handled. Keys typed before the text input has focus would go to
    // another item and be missing from the query.
    BRELT_WAIT_UNTIL(view.window()->activeFocusItem() &&
                     view.window()->activeFocusItem()->inherits("QQuickTextInput"));
}

// The main window places the dashboard as page 0 and the Reports page as page 7, each with
// the workspace state.
TEST(ShellPages, MainWindowShowsTheDashboardAndTheReportsPage) {
    PellivaneState workspace;
    ShellServices services;
    services.refreshAllowed = [] { return false; };
    services.displayLabel = [] { return QStringLiteral("Morgan Reyes"); };
    services.themeName = [] { return QStringLiteral("light"); };
    PellivaneShellState shellState(services);
    // Set before the QML is created, so the pages find a workspace when they are built.
    shellState.setWorkspaceState(&workspace);
    brelt::test::QmlHarness qml;
    auto* shell = qobject_cast<QQuickItem*>(
        qml.create(QStringLiteral("PellivaneShell"), {{"shellState", QVariant::fromValue(&shellState)}}));
    ASSERT_NE(shell, nullptr);
    brelt::test::ViewWindow view(shell, 1280, 800);

    QQuickItem* greeting = view.need("dashboard-greeting");
    ASSERT_NE(greeting, nullptr);
    // The label from the displayLabel service is not what the greeting uses: over this workspace,
    // where no one has signed in, it ends with "Local".
    EXPECT_TRUE(greeting->property("text").toString().endsWith(", Local"));

    // A page asked for through the intents shows in the main window.
    emit WorkspaceIntents::of(shell)->openPage(WorkspacePage::Reports);
    // Checked right after the signal without waiting, so the intent has to change the selection
    // directly.
    EXPECT_EQ(shellState.navigation()->selectedPage(), WorkspacePage::Reports);
    QQuickItem* reports = view.need("insightsScreen");
    ASSERT_NE(reports, nullptr);
    EXPECT_TRUE(reports->isVisible());
    EXPECT_NE(view.find("metric-Planned this week"), nullptr);
}

}  // namespace

#include <QTest>

#include "page_logic_fixtures.h"
#include "pages_seed.h"

using namespace pagetest;

namespace {

// Members are destroyed in reverse order, so the QML engine and its items go before the shell
// state and the workspace they are bound to. Keep `workspace` and `shellState` above `qml`.
struct MainWindow {
    PellivaneState workspace;
    PellivaneShellState shellState{[] {
        ShellServices services;
        services.refreshAllowed = [] { return false; };
        services.themeName = [] { return QStringLiteral("light"); };
        return services;
    }()};
    brelt::test::QmlHarness qml;
    // Stays null if the QML fails to load or its root is not an item, so each test asserts it
    // before opening a view.
    QQuickItem* shell = nullptr;

    MainWindow() {
        shellState.setWorkspaceState(&workspace);
        shell = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("PellivaneShell"), {{"shellState", QVariant::fromValue(&shellState)}}));
    }
};

TEST(ShellPages, CtrlKSearchesTheWorkspaceAndOpensAResult) {
    MainWindow w;
    ASSERT_NE(w.shell, nullptr);
    brelt::test::ViewWindow view(w.shell, 1280, 800);
    view.key(Qt::Key_K, Qt::ControlModifier);
    QQuickItem* caption = nullptr;
    // The condition also stores the item it finds, so `caption` is valid once the wait succeeds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (caption = view.find("globalSearchCaption")); }));
    BRELT_WAIT_EQ(caption->property("text").toString(), QStringLiteral("QUICK ACTIONS"));
    waitForSearchField(view);
    view.type(QStringLiteral("zz-no-such-thing"));
    // The search runs once typing pauses.
    ASSERT_TRUE(QTest::qWaitFor([&] { return caption->property("text").toString() == "0 RESULTS"; }, 2000));
    view.key(Qt::Key_Escape);
    // The dialog has to be gone before the shortcut is pressed again. Its caption goes with it, so
    // the second part looks the item up anew and leaves the old pointer alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("globalSearchCaption") == nullptr; }));

    // With an empty query Enter runs the first quick action, "Add a schedule block", which
    // shows the Schedules page after the pause.
    view.key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("globalSearchCaption") != nullptr; }));
    waitForSearchField(view);
    view.key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.shellState.navigation()->selectedPage() == WorkspacePage::Schedules; }, 1000));
}

TEST(ShellPages, BellOpensTheCentreAndMarkAllReadClearsTheCount) {
    MainWindow w;
    ASSERT_NE(w.shell, nullptr);
    brelt::test::ViewWindow view(w.shell, 1280, 800);
    view.click(view.find("headerBell"));
    QQuickItem* unread = nullptr;
    // Found again after each opening, because closing the centre removes the item this points to.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (unread = view.find("notificationUnreadText")); }));
    // A fresh workspace has nothing to report.
    BRELT_WAIT_EQ(unread->property("text").toString(), QStringLiteral("You are all caught up"));
    EXPECT_TRUE(view.find("notificationEmpty")->isVisible());
    EXPECT_FALSE(view.find("markAllRead")->isVisible());
    view.key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("notificationUnreadText") == nullptr; }));

    const RecordTime now = RecordTime::now();
    const RecordTime today = RecordTime::fromLocal(now.fields().year, now.fields().month, now.fields().day);
    // One job due today and one session today make the two updates expected below.
    pages_test::setWorkspace(w.workspace, {job("j", "Hose reel", today)},
                             {session("s", "Drill", today, 600)});
    view.click(view.find("headerBell"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return (unread = view.find("notificationUnreadText")); }));
    BRELT_WAIT_EQ(unread->property("text").toString(), QStringLiteral("2 unread updates"));
    view.click(view.find("markAllRead"));
    // On a busy machine the click may land a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return unread->property("text").toString() == QStringLiteral("You are all caught up");
    })) << unread->property("text").toString().toStdString();
    // Both ids are recorded in the workspace, so the cleared text comes from stored read marks and
    // not from the view alone.
    EXPECT_EQ(w.workspace.readNotificationIds().size(), 2);
}

}  // namespace
