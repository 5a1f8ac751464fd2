import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// The filter pane: the mini calendar, "My calendar", the team calendars and the session types.
SmoothScroll {
    id: pane
    objectName: "scheduleFilters"
    property ScheduleScreenState page
    contentHeight: column.implicitHeight + 24

    component FilterCheck: Item {
        id: check
        required property string label
        required property bool ticked
        required property color tint
        signal toggled()
        width: parent ? parent.width : 0
        height: 30
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Rectangle {
                width: 15; height: 15; radius: 4
                anchors.verticalCenter: parent.verticalCenter
                color: check.ticked ? check.tint : "transparent"
                border.color: check.ticked ? check.tint : Theme.outline
                WorkspaceIcon { anchors.centerIn: parent; width: 11; height: 11; name: "check"; color: "white"; visible: check.ticked }
            }
            WorkspaceLabel {
                width: check.width - 23
                anchors.verticalCenter: parent.verticalCenter
                text: check.label
                elide: Text.ElideRight
                color: Theme.onSurface
                font: Theme.bodyMedium
            }
        }
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: check.toggled() }
    }
    component Heading: Label {
        font: Theme.labelMedium
        color: Theme.onSurfaceVariant
        topPadding: 6
    }

    Column {
        id: column
        x: 14
        y: 12
        width: pane.width - 28
        spacing: 4

        // The mini calendar: weeks start on Monday.
        RowLayout {
            width: parent.width
            WorkspaceIconButton { objectName: "miniPreviousMonth"; iconName: "arrow_back"; tooltip: "Previous month"; onClicked: pane.page.miniPreviousMonth() }
            Label { objectName: "miniMonthLabel"; Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; text: pane.page.miniMonthLabel; elide: Text.ElideRight; font: Theme.labelLarge; color: Theme.onSurface }
            WorkspaceIconButton { objectName: "miniNextMonth"; iconName: "arrow_forward"; tooltip: "Next month"; onClicked: pane.page.miniNextMonth() }
        }
        Grid {
            columns: 7
            width: parent.width
            Repeater {
                model: ["M", "T", "W", "T", "F", "S", "S"]
                delegate: Label {
                    required property string modelData
                    width: column.width / 7 // qmllint disable unqualified
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData
                    font: Theme.labelSmall
                    color: Theme.onSurfaceVariant
                }
            }
            Repeater {
                model: pane.page.miniCells
                delegate: Item {
                    id: cell
                    required property var modelData
                    width: column.width / 7 // qmllint disable unqualified
                    height: width
                    objectName: modelData.day > 0 ? "miniDay-" + modelData.day : ""
                    Rectangle {
                        anchors.centerIn: parent
                        width: Math.min(parent.width, 26); height: width; radius: width / 2
                        visible: cell.modelData.selected
                        color: Theme.primary
                    }
                    Label {
                        anchors.centerIn: parent
                        visible: cell.modelData.day > 0
                        text: cell.modelData.day
                        // Two-digit days keep a gap between cells whatever the text size.
                        font.pixelSize: Math.min(Theme.labelSmall.pixelSize, Math.floor(cell.width * 0.42))
                        font.weight: cell.modelData.selected ? Font.Bold : Font.Medium
                        color: cell.modelData.selected ? Theme.onPrimary : Theme.onSurface
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: cell.modelData.day > 0
                        onClicked: pane.page.miniSelectDay(cell.modelData.day) // qmllint disable unqualified
                    }
                }
            }
        }

        Heading { text: "My calendar" }
        FilterCheck {
            objectName: "filterMyCalendar"
            label: pane.page.profileLabel
            ticked: pane.page.myCalendar
            tint: Theme.primary
            onToggled: pane.page.toggleMyCalendar()
        }
        Rectangle { width: parent.width; height: 1; color: Theme.outlineVariant }
        Heading { text: "Team calendars" }
        Repeater {
            model: pane.page.teamChecks
            delegate: FilterCheck {
                required property string recordId
                objectName: "filterTeam-" + recordId
                onToggled: pane.page.toggleTeam(recordId) // qmllint disable unqualified
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.outlineVariant }
        Heading { text: "Session types" }
        Repeater {
            model: pane.page.typeChecks
            delegate: FilterCheck {
                required property string recordId
                objectName: "filterType-" + recordId
                onToggled: pane.page.toggleType(recordId) // qmllint disable unqualified
            }
        }
    }
}
