import QtQuick
import Brelt

// A centred empty-state block: icon, title, text and an optional action below.
Flickable {
    id: root
    property ThemeData theme: Theme
    property string icon: "info"
    property string title: ""
    property string text: ""
    property Item action: null

    contentWidth: width
    contentHeight: Math.max(height, block.height + 48)
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    onActionChanged: if (action) { action.parent = actionSlot; action.anchors.horizontalCenter = actionSlot.horizontalCenter }

    Column {
        id: block
        width: Math.min(root.width - 48, 460)
        x: (root.width - width) / 2
        y: Math.max(24, (root.height - height) / 2)
        spacing: 0
        WorkspaceIcon { name: root.icon; color: root.theme.primary; width: 32; height: 32; anchors.horizontalCenter: parent.horizontalCenter }
        Item { width: 1; height: 12 }
        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: root.title
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: root.theme.onSurface
            font.family: root.theme.titleMedium.family
            font.pixelSize: root.theme.panelTitle.pixelSize
            font.weight: 600
        }
        Item { width: 1; height: 6 }
        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: root.text
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeight: 1.4
            color: root.theme.onSurfaceVariant
            font.family: root.theme.bodyMedium.family
            font.pixelSize: root.theme.bodyMedium.pixelSize
        }
        Item { width: 1; height: root.action ? 12 : 0 }
        Item { id: actionSlot; width: parent.width; height: root.action ? root.action.height : 0 }
    }
}
