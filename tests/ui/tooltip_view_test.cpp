// A button's tooltip goes away when the button is pressed and does not come back while the
// pointer rests on it, so it never stays over the menu or dialog the button opened.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "support/qml_harness.h"
#include "support/view_test.h"

using brelt::test::QmlHarness;
using brelt::test::ViewWindow;

namespace {

QQuickItem* shownText(QQuickItem* from, const QString& text) {
    if (!from->isVisible() || from->opacity() == 0) return nullptr;
    if (from->inherits("QQuickText") && from->property("text").toString() == text) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* hit = shownText(child, text)) return hit;
    return nullptr;
}

TEST(ToolTips, APressDismissesTheTipUntilThePointerLeaves) {
    QmlHarness qml;
    auto* host = qobject_cast<QQuickItem*>(qml.createFromText(R"(
import QtQuick
import Brelt
Rectangle {
    color: Theme.canvas
    property int opened: 0
    WorkspaceIconButton { objectName: "more"; x: 100; y: 100; iconName: "more_vert"; tooltip: "More actions"; onClicked: parent.opened++ }
}
)"));
    ASSERT_NE(host, nullptr);
    ViewWindow view(host, 400, 300);
    QQuickItem* button = view.need(QStringLiteral("more"));
    const QPoint centre = button->mapToScene(QPointF(20, 20)).toPoint();
    QTest::mouseMove(view.window(), centre);
    BRELT_WAIT_UNTIL(shownText(view.window()->contentItem(), QStringLiteral("More actions")));

    view.click(button);
    BRELT_WAIT_EQ(host->property("opened").toInt(), 1);
    view.waitPopupsClosed();  // the tip closes, and stays closed past its delay
    EXPECT_EQ(shownText(view.window()->contentItem(), QStringLiteral("More actions")), nullptr);

    // Leaving and coming back shows it again.
    QTest::mouseMove(view.window(), QPoint(5, 5));
    BRELT_WAIT_UNTIL(!button->property("hovered").toBool());
    QTest::mouseMove(view.window(), centre);
    BRELT_WAIT_UNTIL(shownText(view.window()->contentItem(), QStringLiteral("More actions")));
}

// A view whose test window closes while the pointer rests on one of its buttons opens no
// tooltip once the tip's delay has run out: the pointer leaves the window first.
TEST(ToolTips, ATipWhoseButtonLeftItsWindowDoesNotOpen) {
    QmlHarness qml;
    auto* host = qobject_cast<QQuickItem*>(qml.createFromText(R"(
import QtQuick
import Brelt
Rectangle {
    color: Theme.canvas
    WorkspaceIconButton { objectName: "more"; x: 100; y: 100; iconName: "more_vert"; tooltip: "More actions" }
}
)"));
    ASSERT_NE(host, nullptr);
    {
        ViewWindow view(host, 400, 300);
        QQuickItem* button = view.need(QStringLiteral("more"));
        // From elsewhere first: a move to where the pointer already is moves nothing.
        QTest::mouseMove(view.window(), QPoint(5, 5));
        QTest::mouseMove(view.window(), button->mapToScene(QPointF(20, 20)).toPoint());
        BRELT_WAIT_UNTIL(button->property("hovered").toBool());
    }
    // Longer than the tip's delay: a tip that tried to open would have warned by now.
    EXPECT_FALSE(
        brelt::test::waitFor([&] { return !qml.warnings().isEmpty(); }, std::chrono::milliseconds(900)))
        << qml.warnings().join('\n').toStdString();
}

}  // namespace
