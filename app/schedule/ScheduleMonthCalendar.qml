import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// The month calendar: six weeks of the user's sessions, month navigation and the sessions of
// one chosen day. The close button gives the chosen day; a click outside gives nothing.
WorkspaceDialog {
    id: dialog
    objectName: "scheduleMonthCalendar"
    property PellivaneState state: null
    property var date
    padding: 0
    dialogWidth: Math.min(1180, (parent ? parent.width : 1180) - 48)
    readonly property real dialogHeight: Math.min(760, (parent ? parent.height : 760) - 48)
    readonly property bool narrow: (parent ? parent.width : 1180) < 850

    ScheduleMonthCalendarState { id: calendar; state: dialog.state }
    Component.onCompleted: calendar.start(dialog.date === undefined ? new Date(NaN) : dialog.date)

    function edit(sessionId) {
        const editor = ScheduleDialogs.showSessionEditor(dialog.contentItem, dialog.state, sessionId || "",
                                                         sessionId ? new Date(NaN) : calendar.selected)
        // Dialogs come back from showWorkspaceDialog typed as QObject, so the linter of Qt 6.4
        // cannot see their own signals (finished); the view tests load and call them.
        if (editor) editor.finished.connect(() => calendar.rebuild()) // qmllint disable type
    }

    ColumnLayout {
        width: parent.width
        height: dialog.dialogHeight
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 8
            WorkspaceIcon { name: "calendar"; width: 20; height: 20; color: Theme.primary }
            Label { objectName: "monthCalendarLabel"; Layout.fillWidth: true; text: calendar.monthLabel; font: Theme.titleLarge; color: Theme.onSurface }
            WorkspaceButton { objectName: "monthCalendarToday"; variant: "outlined"; text: "Today"; onClicked: calendar.today() }
            WorkspaceIconButton { objectName: "monthCalendarPrevious"; iconName: "arrow_back"; tooltip: "Previous month"; onClicked: calendar.previousMonth() }
            WorkspaceIconButton { objectName: "monthCalendarNext"; iconName: "arrow_forward"; tooltip: "Next month"; onClicked: calendar.nextMonth() }
            WorkspaceIconButton { objectName: "monthCalendarClose"; iconName: "close"; tooltip: "Close month calendar"; onClicked: dialog.done(calendar.selected) }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.outlineVariant }

        GridLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            columns: dialog.narrow ? 1 : 3
            columnSpacing: 0
            rowSpacing: 0

            // The six weeks, Monday first.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 12
                spacing: 4
                Row {
                    Layout.fillWidth: true
                    Repeater {
                        model: ["MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"]
                        delegate: Label {
                            required property string modelData
                            width: cells.width / 7 // qmllint disable unqualified
                            horizontalAlignment: Text.AlignHCenter
                            text: modelData
                            font: Theme.labelSmall
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
                Grid {
                    id: cells
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    columns: 7
                    Repeater {
                        model: calendar.cells
                        delegate: Rectangle {
                            id: cell
                            required property var modelData
                            required property int index
                            objectName: "monthCell-" + index
                            width: cells.width / 7 // qmllint disable unqualified
                            height: cells.height / 6 // qmllint disable unqualified
                            color: modelData.selected ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08) : "transparent"
                            border.width: modelData.selected ? 1.5 : 0.5
                            border.color: modelData.selected ? Theme.primary : Theme.outlineVariant
                            Rectangle {
                                id: badge
                                x: 6; y: 6
                                width: 24; height: 24; radius: 12
                                color: cell.modelData.today ? Theme.primary : "transparent"
                                Label {
                                    anchors.centerIn: parent
                                    text: cell.modelData.day
                                    font: Theme.labelMedium
                                    color: cell.modelData.today ? Theme.onPrimary
                                         : cell.modelData.inMonth ? Theme.onSurface : Theme.onSurfaceVariant
                                }
                            }
                            readonly property real room: height - badge.height - 10
                            Column {
                                visible: cell.room >= 26
                                x: 4
                                y: badge.y + badge.height + 2
                                width: cell.width - 8
                                spacing: 2
                                Repeater {
                                    model: cell.modelData.chips
                                    delegate: Rectangle {
                                        required property var modelData
                                        width: parent.width
                                        height: 18
                                        radius: 4
                                        color: Qt.rgba(modelData.colour.r, modelData.colour.g, modelData.colour.b, 0.12)
                                        WorkspaceLabel {
                                            x: 4
                                            width: parent.width - 8
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: parent.modelData.text
                                            elide: Text.ElideRight
                                            font: Theme.labelSmall
                                            color: cell.modelData.inMonth ? parent.modelData.colour : Theme.onSurfaceVariant // qmllint disable unqualified
                                        }
                                    }
                                }
                                Label {
                                    objectName: "monthCellMore-" + cell.index
                                    visible: cell.modelData.more !== ""
                                    text: cell.modelData.more
                                    font: Theme.labelSmall
                                    color: Theme.onSurfaceVariant
                                }
                            }
                            Rectangle {
                                visible: cell.room < 26 && cell.modelData.count > 0
                                x: 10; y: badge.y + badge.height + 2
                                width: 8; height: 8; radius: 4
                                color: cell.modelData.dot
                            }
                            MouseArea { anchors.fill: parent; z: -1; onClicked: calendar.tapCell(cell.index) } // qmllint disable unqualified
                        }
                    }
                }
            }
            Rectangle {
                Layout.fillHeight: !dialog.narrow
                Layout.fillWidth: dialog.narrow
                Layout.preferredWidth: 1
                Layout.preferredHeight: 1
                color: Theme.outlineVariant
            }
            // The chosen day.
            ColumnLayout {
                Layout.preferredWidth: dialog.narrow ? -1 : 300
                Layout.fillWidth: dialog.narrow
                Layout.preferredHeight: dialog.narrow ? 230 : -1
                Layout.fillHeight: !dialog.narrow
                Layout.margins: 14
                spacing: 8
                Label { objectName: "monthDayLabel"; text: calendar.dayLabel; font: Theme.titleMedium; color: Theme.onSurface }
                Label { objectName: "monthDayCount"; text: calendar.countLabel; font: Theme.bodySmall; color: Theme.onSurfaceVariant }
                ListView {
                    highlightFollowsCurrentItem: false
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: calendar.daySessions.length > 0
                    clip: true
                    spacing: 8
                    model: calendar.daySessions
                    delegate: Rectangle {
                        id: tile
                        required property var modelData
                        objectName: "monthDaySession-" + modelData.id
                        width: ListView.view.width
                        height: 56
                        radius: 8
                        color: Theme.surfaceContainerLow
                        Rectangle { x: 0; width: 4; height: parent.height; radius: 2; color: tile.modelData.colour }
                        Column {
                            x: 14; anchors.verticalCenter: parent.verticalCenter
                            width: tile.width - 20
                            WorkspaceLabel { width: parent.width; text: tile.modelData.title; font.weight: Font.Bold; maximumLineCount: 2; wrapMode: Text.Wrap; elide: Text.ElideRight; color: Theme.onSurface }
                            Label { text: tile.modelData.start; font: Theme.bodySmall; color: Theme.onSurfaceVariant }
                        }
                        MouseArea { anchors.fill: parent; onClicked: dialog.edit(tile.modelData.id) } // qmllint disable unqualified
                    }
                }
                EmptyState {
                    visible: calendar.daySessions.length === 0
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    icon: "calendar"
                    title: "Plan your day"
                    text: "Add meetings or focused work to your schedule."
                    action: WorkspaceButton { variant: "text"; text: "Schedule a session"; onClicked: dialog.edit("") }
                }
                WorkspaceButton { objectName: "monthAddSession"; Layout.fillWidth: true; iconName: "add"; text: "Add session"; onClicked: dialog.edit("") }
            }
        }
    }
}
