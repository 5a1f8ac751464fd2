import QtQuick
import Brelt

// A team's square: its initials in the accent colour on a faint tint of it.
Rectangle {
    id: root
    property ThemeData theme: Theme
    property string initials: "T"
    property real size: 40

    width: size
    height: size
    radius: 0.22 * size
    color: Qt.rgba(theme.primary.r, theme.primary.g, theme.primary.b, 0.11)
    border.width: 1
    border.color: Qt.rgba(theme.primary.r, theme.primary.g, theme.primary.b, 0.12)

    Text {
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: root.initials
        color: root.theme.primary
        font.family: root.theme.labelLarge.family
        font.pixelSize: Math.max(1, Math.round(0.34 * root.size))
        font.weight: 700
        font.letterSpacing: 0.2
    }
}
