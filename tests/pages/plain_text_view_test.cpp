#include <gtest/gtest.h>

#include <QHostAddress>
#include <QQuickItem>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

#include "page_logic_fixtures.h"
#include "pages_seed.h"
#include "shell/pellivane_app_model.h"
#include "shell/pellivane_shell_state.h"
#include "state/app_state.h"
#include "support/qml_harness.h"
#include "support/view_test.h"

using namespace pagetest;
using brelt::test::ViewWindow;

namespace {

// Every shown item (below `from`) whose text is exactly `text`.
void collect(QQuickItem* from, const QString& text, QList<QQuickItem*>& out) {
    if (!from || !from->isVisible()) return;
    if (from->property("text").toString() == text) out << from;
    for (QQuickItem* child : from->childItems()) collect(child, text, out);
}

// A job title that is markup: as rich text it would draw "bold" and fetch an image from a
// listening socket on this computer. Each view that shows it must show the characters as
// they are and never connect.
TEST(PlainText, AJobTitledWithMarkupShowsItsCharactersAndFetchesNothing) {
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    QObject::connect(&listener, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = listener.nextPendingConnection()) {
            ++connections;
            socket->close();
        }
    });
    const QString title =
        QStringLiteral("<img src=\"http://127.0.0.1:%1/x\"><b>bold</b>").arg(listener.serverPort());

    const RecordTime now = RecordTime::now();
    const RecordTime today = RecordTime::fromLocal(now.fields().year, now.fields().month, now.fields().day);
    PellivaneState workspace;
    pages_test::setWorkspace(workspace, {job("j1", title, today)}, {});
    pages_test::setReduceMotion(workspace, true);
    PellivaneShellState shellState(shellServicesFor(workspace));
    shellState.setWorkspaceState(&workspace);
    brelt::test::QmlHarness qml;
    auto* shell = qobject_cast<QQuickItem*>(
        qml.create(QStringLiteral("PellivaneShell"), {{"shellState", QVariant::fromValue(&shellState)}}));
    ASSERT_NE(shell, nullptr);
    ViewWindow view(shell, 1400, 900);

    const auto shownAsCharacters = [&](const char* where) {
        SCOPED_TRACE(where);
        QList<QQuickItem*> shown;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                shown.clear();
                collect(view.window()->contentItem(), title, shown);
                return !shown.isEmpty();
            },
            2000));
        QTest::qWait(200);  // time for any image request to reach the socket
        // The lists may have rebuilt their rows meanwhile: look at the items shown now.
        shown.clear();
        collect(view.window()->contentItem(), title, shown);
        for (QQuickItem* item : shown) EXPECT_EQ(item->property("textFormat").toInt(), int(Qt::PlainText));
        EXPECT_EQ(connections, 0);
    };

    shownAsCharacters("dashboard");
    view.click(view.find("headerBell"));
    shownAsCharacters("notification centre");
    view.key(Qt::Key_Escape);
    // The centre takes clicks and keys until its closing motion ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("notificationList") == nullptr; }));
    view.key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("globalSearchCaption") != nullptr; }));
    // Keys go to the search field once it has focus.
    BRELT_WAIT_UNTIL(view.window()->activeFocusItem() &&
                     view.window()->activeFocusItem()->inherits("QQuickTextInput"));
    view.type(QStringLiteral("bold"));
    shownAsCharacters("search");
    view.key(Qt::Key_Escape);
    shellState.navigateTo(WorkspacePage::Reports);
    // The Reports page lists the job among the overdue ones (its title alone, being the only one).
    shownAsCharacters("reports");
}

}  // namespace
