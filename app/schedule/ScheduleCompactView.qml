import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// The narrow layout: a strip of day chips and the chosen day's sessions (every personal
// session of that day; the page's filters do not apply here).
ColumnLayout {
    id: compact
    objectName: "scheduleCompact"
    property ScheduleScreenState page
    signal createRequested(var day)
    signal editRequested(string id)
    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        WorkspaceButton { objectName: "compactNewSession"; iconName: "add"; text: "New session"; onClicked: compact.createRequested(compact.page.selectedDate) }
        Item { Layout.fillWidth: true }
        Label { text: compact.page.rangeLabel; font: Theme.titleSmall; color: Theme.onSurface }
    }
    ListView {
        highlightFollowsCurrentItem: false
        Layout.fillWidth: true
        Layout.preferredHeight: 74
        orientation: ListView.Horizontal
        spacing: 6
        clip: true
        model: compact.page.days
        delegate: Rectangle {
            id: chip
            required property var modelData
            required property int index
            objectName: "compactDay-" + index
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            width: chipLabel.implicitWidth + 28
            height: 36
            radius: 18
            color: modelData.selected ? Theme.secondaryContainer : "transparent"
            border.color: modelData.selected ? Theme.secondaryContainer : Theme.outline
            Label { id: chipLabel; anchors.centerIn: parent; text: chip.modelData.chip; color: Theme.onSurface }
            MouseArea { anchors.fill: parent; onClicked: compact.page.selectShownDay(chip.index) } // qmllint disable unqualified
        }
    }
    ListView {
        highlightFollowsCurrentItem: false
        id: list
        objectName: "compactSessions"
        visible: compact.page.compactRows.count > 0
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: compact.page.compactRows
        delegate: Item {
            id: row
            required property string recordId
            required property string start
            required property string title
            required property string type
            required property color colour
            required property string detail
            required property string privacyLabel
            required property string privacyIcon
            objectName: "compactSession-" + recordId
            width: list.width // qmllint disable unqualified
            height: 72
            RowLayout {
                anchors.fill: parent
                spacing: 10
                Label { Layout.preferredWidth: 55; text: row.start; font.weight: Font.Bold; color: Theme.onSurface }
                Rectangle { width: 3; height: 48; radius: 1.5; color: row.colour }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Label { text: row.type; color: row.colour; font.pixelSize: Theme.labelSmall.pixelSize; font.weight: Font.ExtraBold; font.letterSpacing: 0.6 }
                    WorkspaceLabel { Layout.fillWidth: true; text: row.title; font.weight: Font.ExtraBold; color: Theme.onSurface; elide: Text.ElideRight }
                    WorkspaceLabel { Layout.fillWidth: true; text: row.detail; color: Theme.onSurfaceVariant; font: Theme.bodySmall; elide: Text.ElideRight }
                }
                Row {
                    spacing: 4
                    WorkspaceIcon { name: row.privacyIcon; width: 14; height: 14; color: Theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
                    Label { text: row.privacyLabel; font: Theme.labelSmall; color: Theme.onSurfaceVariant }
                }
                WorkspaceIcon { name: "arrow_forward"; width: 16; height: 16; color: Theme.onSurfaceVariant }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.outlineVariant }
            MouseArea { anchors.fill: parent; onClicked: compact.editRequested(row.recordId) } // qmllint disable unqualified
        }
    }
    EmptyState {
        visible: compact.page.compactRows.count === 0
        Layout.fillWidth: true
        Layout.fillHeight: true
        icon: "calendar"
        title: "Plan your day"
        text: "Schedule time for meetings, focused work and your next job. There are no sessions on this day."
        action: WorkspaceButton { objectName: "compactScheduleSession"; iconName: "add"; text: "Schedule a session"; onClicked: compact.createRequested(compact.page.selectedDate) }
    }
}
