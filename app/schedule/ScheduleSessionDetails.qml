import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Everything about the chosen session: its status now, when, how it repeats, its job, place,
// calendar and participants, and edit, duplicate and delete.
SmoothScroll {
    id: pane
    objectName: "scheduleDetails"
    property ScheduleScreenState page
    readonly property var details: page.details
    readonly property bool hasSession: details.id !== undefined
    signal editRequested(string id)
    contentHeight: column.implicitHeight + 32

    Component { id: confirmDelete; ConfirmSessionDeleteDialog {} }

    function confirmScheduleDelete() {
        const id = pane.details.id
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
            Rectangle { width: 8; height: 8; radius: 4; anchors.verticalCenter: parent.verticalCenter; color: pane.details.colour || "transparent" }
            Label { objectName: "scheduleDetailsStatus"; text: pane.details.status || ""; font.weight: Font.Bold; color: pane.details.colour || Theme.onSurface }
        }
        WorkspaceLabel { objectName: "scheduleDetailsTitle"; width: parent.width; text: pane.details.title || ""; wrapMode: Text.Wrap; font: Theme.titleLarge; color: Theme.onSurface }
        DetailLine { icon: "calendar"; text: pane.details.when || "" }
        DetailLine { objectName: "scheduleDetailsRepeat"; icon: "restart"; text: pane.details.repeat || "" }
        DetailLine { visible: (pane.details.description || "") !== ""; icon: "description"; text: pane.details.description || "" }
        Repeater {
            model: pane.details.jobs || []
            delegate: WorkspaceButton {
                required property var modelData
                variant: "text"
                iconName: "briefcase"
                text: modelData.title
                width: column.width // qmllint disable unqualified
                onClicked: WorkspaceIntents.openJob(modelData.id)
            }
        }
        DetailLine { icon: "place"; text: pane.details.location || "" }
        DetailLine { icon: "groups"; text: pane.details.calendar || "" }
        Label { visible: (pane.details.participants || "") !== ""; text: pane.details.participants || ""; font: Theme.labelMedium; color: Theme.onSurface }
        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: pane.details.avatars || []
                delegate: Avatar { required property string modelData; name: modelData; size: 30 }
            }
        }
        DetailLine { icon: "bell"; text: "Reminder\n15 minutes before" }
        WorkspaceButton {
            objectName: "scheduleEditSession"
            width: parent.width
            iconName: "note_edit"
            text: "Edit session"
            onClicked: pane.editRequested(pane.details.id)
        }
        WorkspaceButton {
            objectName: "scheduleDuplicateSession"
            visible: pane.details.canChange === true
            enabled: !pane.page.busy
            width: parent.width
            variant: "outlined"
            text: "Duplicate"
            onClicked: pane.page.duplicateSelected()
        }
        WorkspaceButton {
            objectName: "scheduleDeleteSession"
            visible: pane.details.canChange === true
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
