import QtQuick
import Brelt

// The opening words of a dialog.
Rectangle {
    id: root
    property ThemeData theme: Theme
    property string icon: "info"
    property string title: ""
    property string text: ""

    implicitWidth: 360
    implicitHeight: Math.max(20, texts.implicitHeight) + 26
    radius: 12
    color: theme.surfaceContainerLow
    border.width: 1
    border.color: theme.outlineVariant

    WorkspaceIcon { x: 13; y: 13; width: 20; height: 20; name: root.icon; color: root.theme.primary }
    Column {
        id: texts
        x: 13 + 20 + 11; y: 13
        width: root.width - x - 13
        spacing: 3
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.title
            wrapMode: Text.Wrap
            color: root.theme.onSurface
            font.family: root.theme.bodyMedium.family
            font.pixelSize: root.theme.bodyMedium.pixelSize
            font.weight: 800
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.text
            wrapMode: Text.Wrap
            color: root.theme.onSurfaceVariant
            font.family: root.theme.bodySmall.family
            font.pixelSize: root.theme.detail.pixelSize
            lineHeight: 1.4
        }
    }
}
