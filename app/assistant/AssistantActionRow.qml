import QtQuick
import QtQuick.Layouts
import Brelt

// A suggested request of the context panel: the whole outlined row is the button.
Rectangle {
    id: action
    required property string label
    required property string icon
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
            // A layout sizes its items by their Layout sizes, not their width; icons grow with the text.
            Layout.preferredWidth: Math.round(18 * Theme.textScale)
            Layout.preferredHeight: Layout.preferredWidth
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
            Layout.preferredWidth: Math.round(16 * Theme.textScale)
            Layout.preferredHeight: Layout.preferredWidth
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
