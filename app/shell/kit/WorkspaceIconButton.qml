import QtQuick
import QtQuick.Controls.Basic
import Brelt

// A square icon button with its tooltip.
ToolButton {
    id: control
    property ThemeData theme: Theme
    property string iconName: ""
    property bool filledIcon: false
    property color iconColor: theme.onSurfaceVariant
    property int iconSize: 18
    property string tooltip: ""

    hoverEnabled: true
    implicitWidth: 40
    implicitHeight: 40
    padding: 9
    Accessible.name: tooltip

    contentItem: WorkspaceIcon {
        name: control.iconName
        filled: control.filledIcon
        color: control.enabled ? control.iconColor : Qt.rgba(control.iconColor.r, control.iconColor.g, control.iconColor.b, 0.38)
        implicitWidth: control.iconSize
        implicitHeight: control.iconSize
    }
    background: Rectangle {
        radius: 6
        color: control.down ? control.theme.pressedOverlay : (control.hovered ? control.theme.hoverOverlay : "transparent")
        border.width: control.visualFocus ? 2 : 0
        border.color: control.theme.primary
    }
    // A press dismisses the tooltip until the pointer leaves: the hover stays true under a
    // menu or dialog the button opens, and would keep the tip over it. It also fades on its own.
    property bool tipDismissed: false
    onPressed: tipDismissed = true
    onHoveredChanged: if (!hovered) tipDismissed = false
    ToolTip.visible: hovered && !tipDismissed && tooltip !== ""
    ToolTip.text: tooltip
    ToolTip.delay: 500
    ToolTip.timeout: 6000
}
