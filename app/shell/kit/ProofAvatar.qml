import QtQuick
import Brelt

// A small initials circle of the sign-in screen's brand panel.
Rectangle {
    id: avatar
    property ThemeData theme: Theme
    property string letters: ""
    property color fill: theme.primaryContainer
    width: 32
    height: 32
    radius: 16
    color: fill
    // The ring takes the panel's colour at its foot, so each circle reads as cut out of the
    // one it overlaps rather than merging with it.
    border.width: 2
    border.color: theme.surface
    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: avatar.letters
        color: avatar.theme.onSurface
        font.family: avatar.theme.labelSmall.family
        font.pixelSize: 10
        font.weight: 800
    }
}
