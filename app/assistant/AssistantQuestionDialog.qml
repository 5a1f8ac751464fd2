import QtQuick
import Brelt

// The page's yes-or-no question (deleting a conversation); dismissing answers nothing.
WorkspaceDialog {
    id: dialog
    objectName: "assistant-question-dialog"
    property string heading: ""
    property string message: ""
    property string noLabel: "Cancel"
    property string yesLabel: "Delete"
    dialogWidth: 420

    WorkspaceLabel {
        objectName: "assistant-question-title"
        width: parent.width
        text: dialog.heading
        wrapMode: Text.Wrap
        color: dialog.theme.onSurface
        font: dialog.theme.titleLarge
    }
    WorkspaceLabel {
        objectName: "assistant-question-text"
        width: parent.width
        text: dialog.message
        wrapMode: Text.Wrap
        color: dialog.theme.onSurfaceVariant
        font: dialog.theme.bodyMedium
    }
    actions: [
        WorkspaceButton {
            objectName: "assistant-question-no"
            variant: "text"
            text: dialog.noLabel
            onClicked: dialog.done(false)
        },
        WorkspaceButton {
            objectName: "assistant-question-yes"
            text: dialog.yesLabel
            onClicked: dialog.done(true)
        }
    ]
}
