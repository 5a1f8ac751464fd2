import QtQuick
import Brelt

// Asked when an editor closes with changes it could not save: true for "Close anyway".
WorkspaceDialog {
    id: dialog
    objectName: "templateLeaveUnsaved"
    title: "Your latest changes are not saved"
    result: false
    WorkspaceText {
        width: parent.width
        text: "Keep this editor open to retry or copy your changes. Closing now may lose your latest changes."
    }
    actions: [
        WorkspaceButton { objectName: "templateLeaveClose"; text: "Close anyway"; variant: "text"; onClicked: dialog.done(true) },
        WorkspaceButton { objectName: "templateLeaveKeep"; text: "Keep editing"; onClicked: dialog.done(false) }
    ]
}
