import QtQuick
import Brelt

// An initials avatar.
Rectangle {
    id: root
    property ThemeData theme: Theme
    property string name: ""
    property real size: 38

    width: size
    height: size
    radius: 0.28 * size
    color: theme.primaryContainer

    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: Labels.initials(root.name)
        color: root.theme.onPrimaryContainer
        font.family: root.theme.labelLarge.family
        font.pixelSize: Math.max(1, Math.round(0.32 * root.size))
        font.weight: 700
    }
}
