import QtQuick
import Brelt

// A short informative notice inside a dialog.
Rectangle {
    id: root
    property ThemeData theme: Theme
    property string icon: "info"
    property string text: ""

    implicitWidth: 320
    implicitHeight: row.implicitHeight + 26
    radius: 12
    color: Qt.rgba(theme.primary.r, theme.primary.g, theme.primary.b, 0.09)
    border.width: 1
    border.color: Qt.rgba(theme.primary.r, theme.primary.g, theme.primary.b, 0.22)

    Row {
        id: row
        x: 13; y: 13
        width: parent.width - 26
        spacing: 10
        WorkspaceIcon { name: root.icon; color: root.theme.primary; width: 19; height: 19 }
        Text {
            textFormat: Text.PlainText
            width: row.width - 29
            text: root.text
            wrapMode: Text.Wrap
            color: root.theme.onSurface
            font: root.theme.bodySmall
        }
    }
}
