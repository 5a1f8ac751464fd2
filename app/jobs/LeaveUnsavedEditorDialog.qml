import QtQuick
import Brelt

// Asked when an editor is closed while its latest changes are not saved: true for
// "Close anyway", false for "Keep editing" or a click outside.
WorkspaceDialog {
    id: dialog
    objectName: "leaveUnsavedEditor"
    title: "Your latest changes are not saved"
    dialogWidth: 420

    Text {
        textFormat: Text.PlainText
        width: parent.width
        wrapMode: Text.Wrap
        color: dialog.theme.onSurface
        font: dialog.theme.bodyMedium
        text: "Keep this editor open to retry or copy your changes. Closing now may lose your latest changes."
    }
    actions: [
        WorkspaceButton { objectName: "leaveUnsavedClose"; variant: "text"; text: "Close anyway"; onClicked: dialog.done(true) },
        WorkspaceButton { objectName: "leaveUnsavedKeep"; text: "Keep editing"; onClicked: dialog.done(false) }
    ]
}
