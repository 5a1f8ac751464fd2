// The shared time picker moves by a click on an hour or a minute and by the mouse wheel, not
// only by dragging, and answers with what it shows.

#include <gtest/gtest.h>

#include <QQuickItem>

#include "support/qml_harness.h"
#include "support/view_test.h"

using brelt::test::QmlHarness;
using brelt::test::ViewWindow;

namespace {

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

    view.wheel(minutes, 1);  // one notch down: the next minute
    BRELT_WAIT_EQ(minutes->property("currentIndex").toInt(), 31);
    view.wheel(minutes, -2);
    BRELT_WAIT_EQ(minutes->property("currentIndex").toInt(), 29);
    view.wheel(hours, -1);
    BRELT_WAIT_EQ(hours->property("currentIndex").toInt(), 10);

    view.click(QStringLiteral("timePickerOk"));
    BRELT_WAIT_UNTIL(host->property("answer").toMap().value("hour").toInt() == 10);
    EXPECT_EQ(host->property("answer").toMap().value("minute").toInt(), 29);
}

// Opened from another dialog, as the session editor opens it, the picker still takes the wheel
// and the dialog under it stays open and takes it again once the picker has closed.
TEST(TimePicker, OverAnotherDialogTheWheelMovesThePicker) {
    QmlHarness qml;
    auto* host = qobject_cast<QQuickItem*>(qml.createFromText(R"(
import QtQuick
import Brelt
Rectangle {
    id: host
    color: Theme.canvas
    property var answer: "none"
    function openEditor() { WorkspaceDialogs.showWorkspaceDialog(editor, host, {}) }
    Component {
        id: editor
        WorkspaceDialog {
            id: form
            title: "Edit session"
            function pickTime() {
                const d = WorkspaceDialogs.showWorkspaceDialog(picker, form.contentItem, { hour: 9, minute: 30 })
                d.finished.connect((value) => { host.answer = value })
            }
            WorkspaceButton { objectName: "editorTime"; text: "9:30 AM"; onClicked: form.pickTime() }
            Item { width: 10; height: 900 }
        }
    }
    Component { id: picker; TimePickerDialog {} }
}
)"));
    ASSERT_NE(host, nullptr);
    ViewWindow view(host, 800, 600);
    QMetaObject::invokeMethod(host, "openEditor");
    view.click(QStringLiteral("editorTime"));
    QQuickItem* minutes = view.need(QStringLiteral("timePickerMinutes"));
    ViewWindow::waitForItsPopup(minutes);
    view.wheel(minutes, 2);
    BRELT_WAIT_EQ(minutes->property("currentIndex").toInt(), 32);
    view.wheel(view.need(QStringLiteral("timePickerHours")), -1);
    view.click(QStringLiteral("timePickerOk"));
    BRELT_WAIT_UNTIL(host->property("answer").toMap().value("minute").toInt() == 32);
    EXPECT_EQ(host->property("answer").toMap().value("hour").toInt(), 8);

    // The editor is still open, and its long body scrolls by the wheel again.
    view.waitGone(QStringLiteral("timePickerMinutes"));
    QQuickItem* flick = view.need(QStringLiteral("editorTime"));
    while (flick && !flick->inherits("QQuickFlickable")) flick = flick->parentItem();
    ASSERT_NE(flick, nullptr);
    view.wheel(flick, 3);
    BRELT_WAIT_UNTIL(flick->property("contentY").toDouble() > 0);
}

}  // namespace
