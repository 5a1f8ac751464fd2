import QtQuick
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The connected contacts a job can be handed to; closes with the chosen contact's id.
WorkspaceDialog {
    id: dialog
    objectName: "contact-job-recipients"
    // {id, name, email} per connected contact.
    property var contacts
    title: "Send a Job"
    dialogWidth: 520

    DialogIntro {
        width: parent.width
        icon: "jobs"
        title: "Choose the recipient"
        text: "The recipient gets their own editable working copy. Your Outgoing copy stays view only and follows their progress."
    }
    Repeater {
        model: dialog.contacts || []
        delegate: Rectangle {
            id: tile
            required property var modelData
            required property int index
            objectName: "contact-job-recipient-" + index
            width: dialog.dialogWidth // qmllint disable unqualified
            implicitHeight: 60
            radius: 10
            color: tileArea.containsMouse ? Theme.hoverOverlay : "transparent"
            border.width: 1
            border.color: Theme.outlineVariant
            Avatar { id: avatar; x: 10; anchors.verticalCenter: parent.verticalCenter; name: tile.modelData.name; size: 40 }
            Column {
                anchors.left: avatar.right
                anchors.leftMargin: 12
                anchors.right: chevron.left
                anchors.verticalCenter: parent.verticalCenter
                WorkspaceLabel { width: parent.width; text: tile.modelData.name; font: Theme.titleSmall; color: Theme.onSurface; elide: Text.ElideRight }
                WorkspaceLabel { width: parent.width; text: tile.modelData.email; font: Theme.bodySmall; color: Theme.onSurfaceVariant; elide: Text.ElideRight }
            }
            WorkspaceIcon { id: chevron; anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; name: "arrow_forward"; color: Theme.onSurfaceVariant }
            MouseArea { id: tileArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: dialog.done(tile.modelData.id) } // qmllint disable unqualified
        }
    }
    actions: [
        WorkspaceButton { objectName: "contact-job-recipients-cancel"; variant: "text"; text: "Cancel"; onClicked: dialog.done(undefined) }
    ]
}
