import QtQuick
import Brelt

// The page's confirmation: "Cancel" (false) or "Confirm" (true); dismissing counts as false.
WorkspaceDialog {
    id: dialog
    objectName: "team-confirm-dialog"
    property string message: ""
    dialogWidth: 420

    Text {
        width: parent.width
        textFormat: Text.PlainText
        text: dialog.message
        wrapMode: Text.Wrap
        color: dialog.theme.onSurfaceVariant
        font: dialog.theme.bodyMedium
    }
    actions: [
        WorkspaceButton {
            objectName: "team-confirm-cancel"
            variant: "text"
            text: "Cancel"
            onClicked: dialog.done(false)
        },
        WorkspaceButton {
            objectName: "team-confirm-accept"
            text: "Confirm"
            onClicked: dialog.done(true)
        }
    ]
}
