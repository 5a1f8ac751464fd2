import QtQuick
import Brelt

// The page's one error notice with "Dismiss"; hidden while there is no message.
Rectangle {
    id: banner
    objectName: "teams-error-banner"
    property ThemeData theme: Theme
    property string text: ""
    signal dismiss()

    visible: text !== ""
    height: visible ? Math.max(48, message.implicitHeight + 20) : 0
    color: theme.errorContainer
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    Row {
        x: 16
        width: parent.width - 32
        height: parent.height
        spacing: 10
        WorkspaceIcon {
            name: "error"
            color: banner.theme.onErrorContainer
            width: 20; height: 20
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: message
            objectName: "teams-error-text"
            width: parent.width - 30 - dismissButton.width - 10
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: banner.text
            wrapMode: Text.Wrap
            color: banner.theme.onErrorContainer
            font: banner.theme.bodyMedium
        }
        WorkspaceButton {
            id: dismissButton
            objectName: "teams-error-dismiss"
            variant: "text"
            text: "Dismiss"
            anchors.verticalCenter: parent.verticalCenter
            onClicked: banner.dismiss()
        }
    }
}
