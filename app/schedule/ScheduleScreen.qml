import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The Schedules page: the week of sessions in a time grid with filters, a mini calendar and
// the details of one session; below 1000 pixels a compact day list. Sessions are created and
// edited only through the session editor.
Item {
    id: screen
    objectName: "scheduleScreen"

    property PellivaneState state
    readonly property bool wide: width >= 1000

    ScheduleScreenState {
        id: page
        state: screen.state
        // A hidden page notes what changed and catches up when shown again.
        active: screen.visible
        onMessage: (text) => bar.show(text, 4000)
    }

    function createSession(day) {
        const editor = ScheduleDialogs.showSessionEditor(screen, screen.state, "", day === undefined ? page.selectedDate : day)
        // Dialogs come back from showWorkspaceDialog typed as QObject, so the linter of Qt 6.4
        // cannot see their own signals (finished); the view tests load and call them.
        if (editor) editor.finished.connect(() => page.rebuild()) // qmllint disable type
    }
    function editSession(sessionId) {
        const editor = ScheduleDialogs.showSessionEditor(screen, screen.state, sessionId, new Date(NaN))
        if (editor) editor.finished.connect(() => page.rebuild()) // qmllint disable type
    }
    function openMonth() {
        const calendar = ScheduleDialogs.showScheduleMonthCalendar(screen, screen.state, page.selectedDate)
        if (calendar) calendar.finished.connect((day) => { if (day !== undefined) page.selectDate(day) }) // qmllint disable type
    }

    MessageBar { id: bar; objectName: "scheduleMessage" }

    // Wide layout.
    ColumnLayout {
        visible: screen.wide
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            WorkspaceButton { objectName: "scheduleNewSession"; iconName: "add"; text: "New session"; onClicked: screen.createSession() }
            WorkspaceButton { objectName: "scheduleToday"; variant: "outlined"; text: "Today"; onClicked: page.goToday() }
            WorkspaceIconButton { objectName: "schedulePreviousWeek"; iconName: "arrow_back"; tooltip: "Previous week"; onClicked: page.previousWeek() }
            WorkspaceIconButton { objectName: "scheduleNextWeek"; iconName: "arrow_forward"; tooltip: "Next week"; onClicked: page.nextWeek() }
            Label {
                objectName: "scheduleRangeLabel"
                Layout.fillWidth: true
                text: page.rangeLabel
                font: Theme.titleMedium
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            // The view toggle: Week is the page itself; Month opens the month calendar.
            Rectangle {
                implicitWidth: toggle.implicitWidth
                implicitHeight: 38
                radius: 19
                color: "transparent"
                border.color: Theme.outline
                clip: true
                Row {
                    id: toggle
                    height: parent.height
                    Rectangle {
                        width: weekText.implicitWidth + 28; height: parent.height; radius: 19
                        color: Theme.primary
                        Label { id: weekText; anchors.centerIn: parent; text: "Week"; color: Theme.onPrimary; font.weight: Font.Bold }
                    }
                    Item {
                        objectName: "scheduleMonthToggle"
                        width: 64; height: parent.height
                        Label { anchors.centerIn: parent; text: "Month"; color: Theme.onSurface }
                        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: screen.openMonth() }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 12
            color: Theme.surface
            border.color: Theme.outlineVariant
            clip: true
            RowLayout {
                anchors.fill: parent
                anchors.margins: 1
                spacing: 0
                // The month grid needs room for two-digit days at a large text size.
                ScheduleFilterPanel { page: page; Layout.preferredWidth: 220 * Math.min(Math.max(Theme.textScale, 1), 1.3); Layout.fillHeight: true }
                Rectangle { width: 1; Layout.fillHeight: true; color: Theme.outlineVariant }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    ScheduleTimeGrid {
                        anchors.fill: parent
                        visible: page.hasSessions
                        page: page
                        onCreateRequested: (day) => screen.createSession(day)
                    }
                    EmptyState {
                        anchors.fill: parent
                        visible: !page.hasSessions
                        icon: "calendar"
                        title: "Make time for your work"
                        text: "Your schedule brings meetings, focused work and job sessions together."
                        action: WorkspaceButton { objectName: "scheduleFirstSession"; iconName: "add"; text: "Schedule your first session"; onClicked: screen.createSession() }
                    }
                }
                Rectangle { width: 1; Layout.fillHeight: true; color: Theme.outlineVariant }
                ScheduleSessionDetails {
                    Layout.preferredWidth: 282
                    Layout.fillHeight: true
                    page: page
                    onEditRequested: (id) => screen.editSession(id)
                }
            }
        }
    }

    ScheduleCompactView {
        visible: !screen.wide
        anchors.fill: parent
        anchors.margins: 12
        page: page
        onCreateRequested: (day) => screen.createSession(day)
        onEditRequested: (id) => screen.editSession(id)
    }
}
