import QtQuick
import Brelt

// The page's questions (decline, resume sync): a text and two answers; dismissing answers no.
WorkspaceDialog {
    id: dialog
    objectName: "inbox-confirm-dialog"
    property string message: ""
    property string noLabel: "Cancel"
    property string yesLabel: "Confirm"
    property string yesName: "inbox-confirm-yes"
    property string heading: ""
    dialogWidth: 420

    WorkspaceLabel {
        objectName: "inbox-confirm-title"
        width: parent.width
        text: dialog.heading
        wrapMode: Text.Wrap
        color: dialog.theme.onSurface
        font: dialog.theme.titleLarge
    }
    WorkspaceLabel {
        objectName: "inbox-confirm-text"
        width: parent.width
        text: dialog.message
        wrapMode: Text.Wrap
        color: dialog.theme.onSurfaceVariant
        font: dialog.theme.bodyMedium
    }
    actions: [
        WorkspaceButton {
            objectName: "inbox-confirm-no"
            variant: "text"
            text: dialog.noLabel
            onClicked: dialog.done(false)
        },
        WorkspaceButton {
            objectName: dialog.yesName
            text: dialog.yesLabel
            onClicked: dialog.done(true)
        }
    ]
}
