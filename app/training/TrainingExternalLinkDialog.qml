import QtQuick
import Brelt

// Before an outside page opens: what opens, where, and that nothing of the account goes
// with it. True only from "Open website".
WorkspaceDialog {
    id: link
    property string label: ""
    property string address: ""
    property TrainingScreenState screenState: null
    title: "Continue to the official website?"
    dialogWidth: 460
    result: false
    WorkspaceText {
        objectName: "training-external-link-confirmation"
        width: parent.width
        text: link.label
        font: link.theme.titleSmall
    }
    TextEdit {
        objectName: "training-external-address"
        width: parent.width
        text: link.address
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAnywhere
        textFormat: TextEdit.PlainText
        color: link.theme.primary
        font: link.theme.bodyMedium
    }
    WorkspaceText {
        width: parent.width
        text: "This opens in your browser. Registration, assessment, fees and any certificate are handled by the provider, not Brelt. No account data is sent by this button."
        color: link.theme.onSurfaceVariant
    }
    actions: [
        WorkspaceButton {
            objectName: "training-link-cancel"
            variant: "text"
            text: "Cancel"
            onClicked: link.done(false)
        },
        WorkspaceButton {
            objectName: "training-copy-address"
            variant: "outlined"
            text: "Copy address"
            onClicked: if (link.screenState) link.screenState.copyText(link.address)
        },
        WorkspaceButton {
            objectName: "training-open-browser"
            text: "Open website"
            onClicked: link.done(true)
        }
    ]
}
