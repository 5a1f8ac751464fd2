import QtQuick
import QtQuick.Controls.Basic
import Brelt

// The right-hand information panel of a page: a drag handle on its left edge, widened and
// narrowed by pointer, keyboard or accessibility actions, reset by a double-click or Home,
// never more than 42 % of the window, remembered per panel id while the app runs.
Item {
    id: root
    property string panelId: ""
    property real defaultWidth: 300
    property real minWidth: 260
    property real maxWidth: 460
    property bool open: true
    property bool reduceMotion: false
    readonly property alias model: widths
    property bool hovered: false
    property bool dragging: false
    default property alias content: slot.data

    implicitWidth: reveal.width
    width: implicitWidth

    WorkspaceResizablePanelModel {
        id: widths
        panelId: root.panelId
        defaultWidth: root.defaultWidth
        minWidth: root.minWidth
        maxWidth: root.maxWidth
        windowWidth: root.Window.width
        storage: PageStorage
    }

    WorkspacePanelReveal {
        id: reveal
        height: root.height
        open: root.open
        reduceMotion: root.reduceMotion
        panelWidth: widths.actualWidth

        Item {
            id: handle
            objectName: "resize-" + root.panelId
            width: 10
            height: parent.height
            activeFocusOnTab: true
            Accessible.role: Accessible.Slider
            Accessible.name: "Resize information panel"
            Accessible.description: widths.accessibilityValue
            Accessible.onIncreaseAction: widths.increase()
            Accessible.onDecreaseAction: widths.decrease()

            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Left) { widths.increase(); event.accepted = true }
                else if (event.key === Qt.Key_Right) { widths.decrease(); event.accepted = true }
                else if (event.key === Qt.Key_Home) { widths.reset(); event.accepted = true }
            }

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                height: parent.height
                width: (root.hovered || handle.activeFocus || root.dragging) ? 3 : 1
                color: (root.hovered || handle.activeFocus || root.dragging) ? Theme.primary : Theme.outlineVariant
            }

            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.SplitHCursor
                property real lastX: 0
                onEntered: root.hovered = true
                onExited: root.hovered = false
                onPressed: (mouse) => { lastX = mapToGlobal(mouse.x, 0).x; root.dragging = true }
                onPositionChanged: (mouse) => {
                    if (!pressed) return
                    const gx = mapToGlobal(mouse.x, 0).x
                    widths.dragBy(gx - lastX)
                    lastX = gx
                }
                onReleased: root.dragging = false
                onCanceled: root.dragging = false
                onDoubleClicked: widths.reset()
            }
            ToolTip.visible: area.containsMouse && !root.dragging
            ToolTip.text: "Drag to resize · double-click to reset"
            ToolTip.delay: 700
        }
        Item {
            id: slot
            x: handle.width
            width: reveal.panelWidth - handle.width
            height: parent.height
        }
    }
}
