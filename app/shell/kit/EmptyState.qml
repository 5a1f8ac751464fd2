import QtQuick
import Brelt

// What an empty list or page shows, centred in its space.
Item {
    id: root
    property ThemeData theme: Theme
    property string icon: "info"
    property string title: ""
    property string text: ""
    property Item action: null

    implicitWidth: column.implicitWidth + 64
    implicitHeight: column.implicitHeight + 64

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(root.width - 64, 420)
        spacing: 0
        WorkspaceIcon { name: root.icon; color: root.theme.primary; width: 42; height: 42; anchors.horizontalCenter: parent.horizontalCenter }
        Item { width: 1; height: 12 }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.title
            color: root.theme.onSurface
            font.family: root.theme.titleMedium.family
            font.pixelSize: root.theme.titleMedium.pixelSize
            font.weight: 800
        }
        Item { width: 1; height: 6 }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.text
            color: root.theme.onSurfaceVariant
            font: root.theme.bodyMedium
        }
        Item { width: 1; height: 16; visible: root.action !== null }
        Item {
            id: actionSlot
            visible: root.action !== null
            width: parent.width
            height: root.action ? root.action.implicitHeight : 0
        }
    }
    onActionChanged: if (action) { action.parent = actionSlot; action.anchors.horizontalCenter = actionSlot.horizontalCenter }
}
