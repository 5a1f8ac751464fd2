import QtQuick
import Brelt

// Wraps a list tile so it behaves like an item of a desktop file list: click selects and
// takes focus, double click or Enter opens, F2 renames, right click, Shift+F10 or the menu
// key opens the context menu. A focus ring shows which tile has the focus.
FocusScope {
    id: root
    property bool canOpen: false
    property bool canRename: false
    property bool hasContextMenu: false
    property string semanticLabel: ""
    property real borderRadius: 4
    default property alias content: holder.data

    signal tapped()
    signal opened()
    signal renameRequested()
    signal contextMenuRequested(point globalPosition)

    function menu() {
        if (!hasContextMenu) return
        const p = root.mapToGlobal(24, root.height)
        contextMenuRequested(Qt.point(p.x, p.y))
    }

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    activeFocusOnTab: true
    Accessible.name: semanticLabel
    Accessible.role: Accessible.ListItem

    // Under the tile's content, so the controls on the tile (a check box, a menu button)
    // take their own clicks and the rest of the tile takes the tile's.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: (mouse) => {
            if (mouse.button === Qt.RightButton && root.hasContextMenu) {
                const p = mapToGlobal(mouse.x, mouse.y)
                root.contextMenuRequested(Qt.point(p.x, p.y))
            }
        }
        onClicked: (mouse) => {
            if (mouse.button !== Qt.LeftButton) return
            root.forceActiveFocus(Qt.MouseFocusReason)
            root.tapped()
        }
        onDoubleClicked: (mouse) => { if (mouse.button === Qt.LeftButton && root.canOpen) root.opened() }
    }

    Item { id: holder; anchors.fill: parent }

    Keys.onPressed: (event) => {
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && event.modifiers === Qt.NoModifier && root.canOpen) {
            root.opened(); event.accepted = true
        } else if (event.key === Qt.Key_F2 && root.canRename) {
            root.renameRequested(); event.accepted = true
        } else if (((event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier) || event.key === Qt.Key_Menu) && root.hasContextMenu) {
            root.menu(); event.accepted = true
        }
    }

    Rectangle {
        anchors.fill: parent
        z: 10
        color: "transparent"
        radius: root.borderRadius
        border.width: 2
        border.color: root.activeFocus ? Theme.primary : "transparent"
    }
}
