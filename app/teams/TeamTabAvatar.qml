import QtQuick
import QtQuick.Controls.Basic
import Brelt

// A member's round avatar: the photo when one could be decoded, else the initials, never
// enlarged by the text scale. `avatar` is TeamsScreenState.memberAvatar(...): {name,
// initials, source}. Pointing at it shows the member's display name.
Item {
    id: root
    property ThemeData theme: Theme
    property var avatar: ({})
    property real size: 36
    readonly property string source: avatar && avatar.source ? avatar.source : ""

    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(root.theme.primary.r, root.theme.primary.g, root.theme.primary.b, 0.11)
        visible: photo.status !== Image.Ready
        Text {
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: root.avatar && root.avatar.initials ? root.avatar.initials : ""
            color: root.theme.onSurface
            font.family: root.theme.labelLarge.family
            font.pixelSize: Math.max(1, Math.round(0.36 * root.size))
            font.weight: 500
        }
    }
    // The provider hands out the photo already cut to a circle.
    Image {
        id: photo
        anchors.fill: parent
        source: root.source
        sourceSize.width: Math.ceil(root.size * 2)
        sourceSize.height: Math.ceil(root.size * 2)
        fillMode: Image.PreserveAspectCrop
        asynchronous: false
        cache: true
        visible: status === Image.Ready
    }
    HoverHandler { id: hover }
    WorkspaceToolTip {
        visible: hover.hovered && text !== ""
        text: root.avatar && root.avatar.name ? root.avatar.name : ""
        delay: 500
    }
}
