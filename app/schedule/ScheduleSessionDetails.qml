import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// Everything about the chosen session: its status now, when, how it repeats, its job, place,
// calendar and participants, and edit, duplicate and delete.
SmoothScroll {
    id: pane
    objectName: "scheduleDetails"
    property ScheduleScreenState page
    readonly property ScheduleSessionPane details: page ? page.details : null
    readonly property bool hasSession: details !== null && details.present
    signal editRequested(string id)
    contentHeight: column.implicitHeight + 32

    Component { id: confirmDelete; ConfirmSessionDeleteDialog {} }

    function confirmScheduleDelete() {
        const id = pane.details.sessionId
        const ask = WorkspaceDialogs.showWorkspaceDialog(confirmDelete, pane, { sessionTitle: pane.details.title })
        if (ask) ask.finished.connect((yes) => { if (yes === true) pane.page.deleteSession(id) })
    }

    component DetailLine: Row {
        id: line
        property string icon
        property string text
        width: parent ? parent.width : 0
        spacing: 12
        bottomPadding: 15
        WorkspaceIcon { name: line.icon; width: 17; height: 17; color: Theme.onSurfaceVariant }
        WorkspaceLabel {
            width: line.width - 29
            text: line.text
            wrapMode: Text.Wrap
            lineHeight: 1.45
            color: Theme.onSurface
            font: Theme.bodyMedium
        }
    }

    EmptyState {
        objectName: "scheduleNothingSelected"
        visible: !pane.hasSession
        width: pane.width
        height: pane.height
        icon: "calendar"
        title: "Nothing selected"
        text: "Select a session to see its full details."
    }

    Column {
        id: column
        visible: pane.hasSession
        x: 16
        y: 16
        width: pane.width - 32
        spacing: 8

        Label { text: "Session details"; font: Theme.titleSmall; color: Theme.onSurfaceVariant }
        Row {
            spacing: 8
            Rectangle { width: 8; height: 8; radius: 4; anchors.verticalCenter: parent.verticalCenter; color: pane.hasSession ? pane.details.colour : "transparent" }
            Label { objectName: "scheduleDetailsStatus"; text: pane.hasSession ? pane.details.status : ""; font.weight: Font.Bold; color: pane.hasSession ? pane.details.colour : Theme.onSurface }
        }
        WorkspaceLabel { objectName: "scheduleDetailsTitle"; width: parent.width; text: pane.hasSession ? pane.details.title : ""; wrapMode: Text.Wrap; font: Theme.titleLarge; color: Theme.onSurface }
        DetailLine { icon: "calendar"; text: pane.hasSession ? pane.details.when : "" }
        DetailLine { objectName: "scheduleDetailsRepeat"; icon: "restart"; text: pane.hasSession ? pane.details.repeat : "" }
        DetailLine { visible: text !== ""; icon: "description"; text: pane.hasSession ? pane.details.description : "" }
        Repeater {
            model: pane.details ? pane.details.jobs : null
            delegate: WorkspaceButton {
                required property string recordId
                required property string jobTitle
                variant: "text"
                iconName: "briefcase"
                text: jobTitle
                width: column.width // qmllint disable unqualified
                onClicked: WorkspaceIntents.openJob(recordId)
            }
        }
        DetailLine { icon: "place"; text: pane.hasSession ? pane.details.location : "" }
        DetailLine { icon: "groups"; text: pane.hasSession ? pane.details.calendar : "" }
        Label { visible: text !== ""; text: pane.hasSession ? pane.details.participants : ""; font: Theme.labelMedium; color: Theme.onSurface }
        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: pane.hasSession ? pane.details.avatars : []
                delegate: Avatar { required property string modelData; name: modelData; size: 30 }
            }
        }
        DetailLine { icon: "bell"; text: "Reminder\n15 minutes before" }
        WorkspaceButton {
            objectName: "scheduleEditSession"
            width: parent.width
            iconName: "note_edit"
            text: "Edit session"
            onClicked: pane.editRequested(pane.details.sessionId)
        }
        WorkspaceButton {
            objectName: "scheduleDuplicateSession"
            visible: pane.hasSession && pane.details.canChange
            enabled: !pane.page.busy
            width: parent.width
            variant: "outlined"
            text: "Duplicate"
            onClicked: pane.page.duplicateSelected()
        }
        WorkspaceButton {
            objectName: "scheduleDeleteSession"
            visible: pane.hasSession && pane.details.canChange
            enabled: !pane.page.busy
            width: parent.width
            variant: "outlined"
            text: "Delete session"
            // Destructive: text and outline in the error colour.
            contentItem: Label {
                text: "Delete session"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Theme.error
                font: Theme.labelLarge
            }
            background: Rectangle { radius: 8; color: "transparent"; border.color: Theme.error }
            onClicked: pane.confirmScheduleDelete()
        }
    }
}
