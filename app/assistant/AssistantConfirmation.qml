import QtQuick
import Brelt

// The card of a change that was made: what it was and, smaller, its details.
Rectangle {
    id: card
    property string title: ""
    property string detail: ""
    implicitHeight: content.implicitHeight + 24
    radius: 10
    color: Theme.primaryContainer
    clip: true

    Rectangle {
        width: 3
        height: parent.height
        color: Theme.primary
    }
    Row {
        id: content
        x: 15
        y: 12
        width: parent.width - 27
        spacing: 10
        Rectangle {
            width: 22
            height: 22
            radius: 11
            color: Theme.primary
            WorkspaceIcon {
                anchors.centerIn: parent
                width: 14
                height: 14
                name: "check"
                color: Theme.onPrimary
            }
        }
        Column {
            width: parent.width - 32
            spacing: 2
            WorkspaceText {
                objectName: "assistant-confirmation-title"
                width: parent.width
                text: card.title
                wrapMode: Text.Wrap
                font.family: Theme.bodyMedium.family
                font.pixelSize: Math.round(14 * Theme.textScale)
                font.bold: true
                color: Theme.onPrimaryContainer
            }
            WorkspaceText {
                width: parent.width
                visible: card.detail !== ""
                text: card.detail
                wrapMode: Text.Wrap
                font: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
        }
    }
}
