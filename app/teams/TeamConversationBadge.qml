import QtQuick
import Brelt

// A conversation's round badge: its first letter for a team-wide one, a lock-like mark for a
// private one. The letter keeps its size whatever the text scale.
Rectangle {
    id: badge
    property ThemeData theme: Theme
    property real size: 44
    property string badge: "#"
    property bool isPrivate: false
    property bool general: false

    implicitWidth: size
    implicitHeight: size
    radius: size / 2
    color: Qt.rgba(theme.primary.r, theme.primary.g, theme.primary.b, general ? 0.28 : 0.14)
    Text {
        anchors.centerIn: parent
        visible: !badge.isPrivate
        textFormat: Text.PlainText
        text: badge.badge
        color: badge.theme.primary
        font.pixelSize: Math.round(0.4 * badge.size)
        font.weight: 700
    }
    WorkspaceIcon {
        anchors.centerIn: parent
        visible: badge.isPrivate
        name: "visibility_off"
        color: badge.theme.primary
        width: Math.round(0.43 * badge.size)
        height: width
    }
}
