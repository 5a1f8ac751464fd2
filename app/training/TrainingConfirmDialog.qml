import QtQuick
import Brelt

// The Training page's question before a change it cannot undo: true only from the confirm
// button; "Cancel" or a dismissal give false.
WorkspaceDialog {
    id: confirm
    property string message: ""
    property string confirmLabel: ""
    dialogWidth: 420
    result: false
    WorkspaceText {
        objectName: "training-confirm-dialog"
        width: parent.width
        text: confirm.message
    }
    actions: [
        WorkspaceButton {
            objectName: "training-confirm-cancel"
            variant: "text"
            text: "Cancel"
            onClicked: confirm.done(false)
        },
        WorkspaceButton {
            objectName: "training-confirm-accept"
            text: confirm.confirmLabel
            onClicked: confirm.done(true)
        }
    ]
}
