import QtQuick
import Brelt

// The catalogue's banner: certificates come from outside providers, not from Brelt.
Rectangle {
    id: banner
    objectName: "training-certificate-notice"
    property ThemeData theme: Theme
    signal open()

    implicitHeight: row.implicitHeight + 24
    radius: 8
    color: Qt.rgba(banner.theme.primary.r, banner.theme.primary.g, banner.theme.primary.b, 0.06)
    border.width: 1
    border.color: theme.outlineVariant

    Row {
        id: row
        x: 14
        y: 12
        width: banner.width - 28
        spacing: 12
        WorkspaceIcon {
            name: "info"
            color: banner.theme.primary
            width: 20
            height: 20
        }
        Column {
            width: row.width - 32
            spacing: 2
            WorkspaceText {
                width: parent.width
                text: "Brelt helps you learn and find external training. Certificates are issued by external providers, not Brelt."
            }
            WorkspaceButton {
                objectName: "training-disclaimer-open"
                variant: "text"
                leftPadding: 0
                text: "Certificates & responsibility"
                onClicked: banner.open()
            }
        }
    }
}
