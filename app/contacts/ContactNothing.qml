import QtQuick
import Brelt

// What an empty section of a contact's profile shows.
Rectangle {
    id: root
    property ThemeData theme: Theme
    property string title: ""
    property string text: ""
    property string icon: ""
    readonly property real inset: icon !== "" ? 28 : 18
    implicitHeight: column.implicitHeight + 2 * inset
    radius: 9
    color: "transparent"
    border.width: 1
    border.color: theme.outlineVariant
    Column {
        id: column
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 6
        WorkspaceIcon {
            visible: root.icon !== ""
            name: root.icon
            color: root.theme.onSurfaceVariant
            width: 25
            height: 25
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.title
            color: root.theme.onSurface
            font.family: root.theme.bodyMedium.family
            font.pointSize: 12 * Theme.textScale
            font.weight: root.icon !== "" ? Font.Bold : Font.Medium
        }
        Text {
            textFormat: Text.PlainText
            visible: root.text !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.text
            color: root.theme.onSurfaceVariant
            font: root.theme.bodySmall
        }
    }
}
