import QtQuick
import QtQuick.Layouts
import Brelt

// What an empty list or a vanished entry shows: centred, scrollable, at most 380 px wide.
Flickable {
    id: empty
    property string icon: "inbox"
    property string title: ""
    property string message: ""
    property Item action: null
    contentHeight: Math.max(height, column.implicitHeight + 48)
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ColumnLayout {
        id: column
        width: Math.min(380, empty.width - 32)
        x: (empty.width - width) / 2
        y: Math.max(24, (empty.height - implicitHeight) / 2)
        spacing: 8
        WorkspaceIcon { Layout.alignment: Qt.AlignHCenter; name: empty.icon; implicitWidth: 34; implicitHeight: 34; color: Theme.onSurfaceVariant }
        WorkspaceLabel {
            Layout.fillWidth: true
            text: empty.title
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.onSurface
            font.family: Theme.titleSmall.family
            font.pixelSize: Theme.titleSmall.pixelSize
            font.weight: Font.DemiBold
        }
        WorkspaceLabel {
            Layout.fillWidth: true
            text: empty.message
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.onSurfaceVariant
            font: Theme.bodySmall
        }
        Item {
            id: actionSlot
            visible: empty.action !== null
            Layout.fillWidth: true
            Layout.topMargin: 6
            implicitHeight: empty.action ? empty.action.implicitHeight : 0
        }
    }
    onActionChanged: if (action) { action.parent = actionSlot; action.anchors.horizontalCenter = actionSlot.horizontalCenter }
}
