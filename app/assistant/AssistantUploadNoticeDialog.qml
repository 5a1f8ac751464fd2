import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Asked before the first attach: what happens to the chosen files. Answers
// {go, dontShow}; dismissing answers nothing.
WorkspaceDialog {
    id: dialog
    objectName: "assistant-upload-notice"
    property bool images: true
    dialogWidth: 430

    Row {
        spacing: 12
        WorkspaceIcon {
            width: 28
            height: 28
            name: "cloud_upload"
            color: dialog.theme.primary
        }
        WorkspaceLabel {
            objectName: "assistant-upload-notice-title"
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.images ? "Choose images for Online AI" : "Choose files for Online AI"
            color: dialog.theme.onSurface
            font: dialog.theme.titleLarge
        }
    }
    WorkspaceLabel {
        width: Math.min(parent.width, 430)
        text: "What you choose will be sent to OpenAI so Brelt can read and analyse it. It is used for this Assistant message, while the file contents are excluded from saved chat history.\n\nOnly attach material you are allowed to share."
        wrapMode: Text.Wrap
        color: dialog.theme.onSurfaceVariant
        font: dialog.theme.bodyMedium
    }
    CheckBox {
        id: dontShow
        objectName: "assistant-upload-notice-dont-show"
        text: "Don't show this again"
        checked: false
        palette.windowText: dialog.theme.onSurface
    }
    actions: [
        WorkspaceButton {
            objectName: "assistant-upload-notice-cancel"
            variant: "text"
            text: "Cancel"
            onClicked: dialog.done({ go: false, dontShow: dontShow.checked })
        },
        WorkspaceButton {
            objectName: "assistant-upload-notice-choose"
            iconName: dialog.images ? "image" : "document"
            text: dialog.images ? "Choose images" : "Choose files"
            onClicked: dialog.done({ go: true, dontShow: dontShow.checked })
        }
    ]
}
