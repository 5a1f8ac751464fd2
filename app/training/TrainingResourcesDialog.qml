import QtQuick
import Brelt

// The resources of the open path where the page has no room for the side panel. After an
// account change it only says so.
WorkspaceDialog {
    id: dialog
    property TrainingScreenState training: null
    property string account: ""
    property string pathTitle: ""
    readonly property bool sameAccount: training !== null && training.account === account
    dialogWidth: 470
    padding: 16

    Row {
        objectName: "training-resources-dialog"
        visible: dialog.sameAccount
        width: parent.width
        WorkspaceText {
            width: parent.width - closeButton.width
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.pathTitle + " · Resources"
            font: dialog.theme.titleMedium
        }
        WorkspaceIconButton {
            id: closeButton
            objectName: "training-resources-close"
            iconName: "close"
            tooltip: "Close resources"
            onClicked: dialog.done(undefined)
        }
    }
    TrainingResourcesPane {
        visible: dialog.sameAccount
        width: parent.width
        height: Math.min(contentHeight, Math.min(760, dialog.parent ? dialog.parent.height - 140 : 600))
        training: dialog.training
        host: dialog.contentItem
    }
    WorkspaceText {
        visible: !dialog.sameAccount
        width: parent.width
        text: "The active account changed. Reopen Resources from the current account."
    }
    actions: [
        WorkspaceButton {
            visible: !dialog.sameAccount
            text: "Close"
            onClicked: dialog.done(undefined)
        }
    ]
}
