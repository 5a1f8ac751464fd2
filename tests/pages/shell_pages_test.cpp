#include <gtest/gtest.h>

#include <QQuickItem>

#include "shell/pellivane_shell_state.h"
#include "state/app_state.h"
#include "support/qml_harness.h"
#include "ui/view_window.h"

namespace {

// The main window places the dashboard as page 0 and the Reports page as page 7, each with
// the workspace state.
TEST(ShellPages, MainWindowShowsTheDashboardAndTheReportsPage) {
    PellivaneState workspace;
    ShellServices services;
    services.refreshAllowed = [] { return false; };
    services.displayLabel = [] { return QStringLiteral("Morgan Reyes"); };
    services.themeName = [] { return QStringLiteral("light"); };
    PellivaneShellState shellState(services);
    shellState.setWorkspaceState(&workspace);
    brelt::test::QmlHarness qml;
    auto* shell = qobject_cast<QQuickItem*>(
        qml.create(QStringLiteral("PellivaneShell"), {{"shellState", QVariant::fromValue(&shellState)}}));
    ASSERT_NE(shell, nullptr);
    brelt::test::ViewWindow view(shell, 1280, 800);
    QTest::qWait(50);

    QQuickItem* greeting = view.find("dashboard-greeting");
    ASSERT_NE(greeting, nullptr);
    EXPECT_TRUE(greeting->property("text").toString().endsWith(", Local"));

    // The dashboard's "View all jobs" goes through the main window's page switch.
    QMetaObject::invokeMethod(view.find("homeScreen"), "navigate", Q_ARG(QVariant, 7));
    EXPECT_EQ(shellState.navigation()->selectedPage(), 7);
    QTest::qWait(50);
    QQuickItem* reports = view.find("insightsScreen");
    ASSERT_NE(reports, nullptr);
    EXPECT_TRUE(reports->isVisible());
    EXPECT_NE(view.find("metric-Planned this week"), nullptr);
}

}  // namespace
