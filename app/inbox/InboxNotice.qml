import QtQuick
import QtQuick.Layouts
import Brelt

// A quiet notice: icon and message side by side, an optional action under them on the right.
Rectangle {
    id: notice
    property string icon: "info"
    property string message: ""
    property Item action: null
    implicitHeight: column.implicitHeight + 24
    radius: 10
    color: Theme.surfaceContainerLow
    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            WorkspaceIcon { Layout.alignment: Qt.AlignTop; name: notice.icon; implicitWidth: 16; implicitHeight: 16; color: Theme.onSurfaceVariant }
            WorkspaceLabel {
                Layout.fillWidth: true
                text: notice.message
                wrapMode: Text.Wrap
                color: Theme.onSurface
                font: Theme.bodySmall
            }
        }
        Item {
            id: actionSlot
            visible: notice.action !== null
            Layout.fillWidth: true
            implicitHeight: notice.action ? notice.action.implicitHeight : 0
        }
    }
    onActionChanged: if (action) { action.parent = actionSlot; action.anchors.right = actionSlot.right }
}
