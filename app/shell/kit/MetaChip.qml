import QtQuick
import Brelt

// A compact fact of a record.
Rectangle {
    id: root
    property ThemeData theme: Theme
    property string icon: "info"
    property string text: ""

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 14
    radius: 10
    color: Qt.rgba(theme.surfaceContainerHighest.r, theme.surfaceContainerHighest.g, theme.surfaceContainerHighest.b, 0.6)

    Row {
        id: row
        x: 10; y: 7
        spacing: 6
        WorkspaceIcon { name: root.icon; color: root.theme.onSurfaceVariant; width: 15; height: 15; anchors.verticalCenter: parent.verticalCenter }
        Text { textFormat: Text.PlainText; text: root.text; color: root.theme.onSurface; font: root.theme.labelSmall; anchors.verticalCenter: parent.verticalCenter }
    }
}
