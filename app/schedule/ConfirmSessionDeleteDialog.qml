import QtQuick
import Brelt

// Asks before a session is removed from the schedule; answers true only for Delete.
WorkspaceDialog {
    id: dialog
    objectName: "confirmSessionDelete"
    title: "Delete session?"
    property string sessionTitle: ""

    WorkspaceLabel {
        width: parent.width
        wrapMode: Text.Wrap
        color: Theme.onSurface
        font: Theme.bodyMedium
        text: "“" + dialog.sessionTitle + "” will be removed from the schedule."
    }
    actions: [
        WorkspaceButton { objectName: "confirmSessionDeleteCancel"; variant: "text"; text: "Cancel"; onClicked: dialog.done(false) },
        WorkspaceButton { objectName: "confirmSessionDeleteYes"; text: "Delete"; onClicked: dialog.done(true) }
    ]
}
