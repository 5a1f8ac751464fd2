import QtQuick
import Brelt

// The Inbox's unread count on the rail; nothing below 1, "99+" above 99.
Rectangle {
    id: badge
    property int count: 0
    objectName: "workspace-inbox-unread-badge"
    visible: count >= 1
    width: visible ? 26 : 0
    height: visible ? 26 : 0
    radius: 13
    color: Theme.primary
    border.width: 1.5
    border.color: Theme.surface
    Accessible.ignored: true

    Text {
        textFormat: Text.PlainText
        anchors.fill: parent
        anchors.margins: 3
        text: WorkspaceNavigation.unreadBadge(badge.count)
        color: Theme.onPrimary
        font.family: Theme.labelSmall.family
        font.pixelSize: 11
        font.weight: 700
        fontSizeMode: Text.Fit
        minimumPixelSize: 6
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
