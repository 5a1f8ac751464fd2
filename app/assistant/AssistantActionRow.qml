import QtQuick
import QtQuick.Layouts
import Brelt

// A suggested request of the context panel: the whole outlined row is the button.
Rectangle {
    id: action
    property string label: ""
    property string icon: "add"
    signal triggered()
    implicitHeight: 44
    radius: 10
    color: hover.hovered && enabled ? Theme.surfaceContainerHigh : "transparent"
    border.width: 1
    border.color: Theme.outlineVariant
    opacity: enabled ? 1 : 0.5
    Accessible.role: Accessible.Button
    Accessible.name: label

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 10
        spacing: 10
        WorkspaceIcon {
            width: 18
            height: 18
            name: action.icon
            color: Theme.primary
        }
        WorkspaceText {
            Layout.fillWidth: true
            text: action.label
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
            font: Theme.bodyMedium
            color: Theme.onSurface
        }
        WorkspaceIcon {
            width: 16
            height: 16
            name: "chevron_right"
            color: Theme.onSurfaceVariant
        }
    }
    HoverHandler { id: hover }
    TapHandler {
        enabled: action.enabled
        onTapped: action.triggered()
    }
}
