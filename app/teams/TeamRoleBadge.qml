import QtQuick
import Brelt

// A small rounded label in the muted colour on a faint tint of it.
Rectangle {
    id: badge
    property ThemeData theme: Theme
    property string text: ""
    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: Qt.rgba(theme.onSurfaceVariant.r, theme.onSurfaceVariant.g, theme.onSurfaceVariant.b, 0.1)
    Text {
        id: label
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: badge.text
        color: badge.theme.onSurfaceVariant
        font.family: badge.theme.labelMedium.family
        font.pointSize: 11.5 * 0.75 * Theme.textScale
        font.weight: 600
    }
}
