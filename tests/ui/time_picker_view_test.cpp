// The shared time picker moves by a click on an hour or a minute and by the mouse wheel, not
// only by dragging, and answers with what it shows.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QWheelEvent>

#include "support/qml_harness.h"
#include "support/view_test.h"

using brelt::test::QmlHarness;
using brelt::test::ViewWindow;

namespace {

void wheel(ViewWindow& view, QQuickItem* over, int notches) {
    const QPointF at = over->mapToScene(QPointF(over->width() / 2, over->height() / 2));
    QWheelEvent event(at, view.window()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(view.window(), &event);
    view.waitForFrame();
}

TEST(TimePicker, AClickOnAValueAndTheWheelMoveTheTumblers) {
    QmlHarness qml;
    auto* host = qobject_cast<QQuickItem*>(qml.createFromText(R"(
import QtQuick
import Brelt
Rectangle {
    id: host
    color: Theme.canvas
    property var answer: "none"
    function openIt() {
        const d = WorkspaceDialogs.showWorkspaceDialog(picker, host, { hour: 9, minute: 30 })
        d.finished.connect((value) => { host.answer = value })
    }
    Component { id: picker; TimePickerDialog {} }
}
)"));
    ASSERT_NE(host, nullptr);
    ViewWindow view(host, 800, 600);
    QMetaObject::invokeMethod(host, "openIt");
    QQuickItem* hours = view.need(QStringLiteral("timePickerHours"));
    QQuickItem* minutes = view.need(QStringLiteral("timePickerMinutes"));
    ViewWindow::waitForItsPopup(hours);
    BRELT_WAIT_EQ(hours->property("currentIndex").toInt(), 9);

    view.click(QStringLiteral("timePickerHours-11"));  // two below the current hour
    BRELT_WAIT_EQ(hours->property("currentIndex").toInt(), 11);

    wheel(view, minutes, 1);  // one notch down: the next minute
    BRELT_WAIT_EQ(minutes->property("currentIndex").toInt(), 31);
    wheel(view, minutes, -2);
    BRELT_WAIT_EQ(minutes->property("currentIndex").toInt(), 29);
    wheel(view, hours, -1);
    BRELT_WAIT_EQ(hours->property("currentIndex").toInt(), 10);

    view.click(QStringLiteral("timePickerOk"));
    BRELT_WAIT_UNTIL(host->property("answer").toMap().value("hour").toInt() == 10);
    EXPECT_EQ(host->property("answer").toMap().value("minute").toInt(), 29);
}

}  // namespace
