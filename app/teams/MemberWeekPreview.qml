import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// A decorative Monday-to-Friday pattern made from a member's id: the same member always
// shows the same blocks. It shows no real appointments.
Rectangle {
    id: preview
    objectName: "member-week-preview"
    property string memberId: ""

    readonly property var dayNames: ["Mon", "Tue", "Wed", "Thu", "Fri"]
    readonly property real dayHeight: Math.max(0, height - 24 - labelHeight - 8)
    readonly property real labelHeight: 18
    readonly property var days: TeamInspector.weekPreview(memberId, dayHeight)
    readonly property color secondColour: Theme.tertiary

    implicitHeight: 158
    radius: 10
    color: Theme.surfaceContainerLow
    Accessible.role: Accessible.Graphic
    Accessible.name: "Shared weekly routine"

    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        Repeater {
            model: 5
            delegate: ColumnLayout {
                id: dayColumn
                required property int index
                // A plain object: the linter reads the list's entries as a type without keys.
                readonly property var day: Object.assign({}, preview.days[index]) // qmllint disable unqualified
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                spacing: 8
                Label {
                    Layout.preferredHeight: preview.labelHeight // qmllint disable unqualified
                    text: preview.dayNames[dayColumn.index] // qmllint disable unqualified
                    color: Theme.onSurfaceVariant
                    font: Theme.caption
                }
                Rectangle {
                    objectName: "member-week-day-" + dayColumn.index
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    radius: 6
                    color: Theme.surface
                    Rectangle {
                        objectName: "member-week-first-" + dayColumn.index
                        x: 4
                        width: parent.width - 8
                        y: dayColumn.day.firstTop
                        height: dayColumn.day.firstHeight
                        radius: 6
                        color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.38)
                    }
                    Rectangle {
                        objectName: "member-week-second-" + dayColumn.index
                        visible: dayColumn.day.second === true
                        x: 4
                        width: parent.width - 8
                        y: dayColumn.day.secondTop
                        height: dayColumn.day.secondHeight
                        radius: 6
                        color: Qt.rgba(preview.secondColour.r, preview.secondColour.g, preview.secondColour.b, 0.28) // qmllint disable unqualified
                    }
                }
            }
        }
    }
}
