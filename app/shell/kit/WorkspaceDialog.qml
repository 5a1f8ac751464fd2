import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// A workspace dialog: opened through WorkspaceDialogs.showWorkspaceDialog, it fades and
// scales in over the whole window, and reports its result through `finished` only once
// its closing animation has ended.
Popup {
    id: dialog
    // Plain text in the pop-up follows the enlarged text setting.
    font.pointSize: Theme.scaledPointSize
    property ThemeData theme: Theme
    property string title: ""
    property real dialogWidth: 420
    property bool barrierDismissible: true
    property color barrierColor: Qt.rgba(0, 0, 0, 138 / 255)
    property var result: undefined
    default property alias body: bodyColumn.data
    property alias actions: actionRow.data
    readonly property int motion: WorkspaceMotion.duration(260, theme.disableAnimations)

    signal finished(var result)

    function done(value) {
        result = value
        close()
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    // How many dialogs are open over this one (a picker over an editor). The one on top
    // blocks the window for both, and this one stops being modal meanwhile: in Qt 6.4 a
    // modal pop-up underneath takes the mouse wheel meant for the one over it.
    property int coveringDialogs: 0
    modal: coveringDialogs === 0
    dim: true
    focus: true
    padding: 24
    width: Math.min(dialogWidth + leftPadding + rightPadding, (parent ? parent.width : dialogWidth) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : implicitHeight) - 32)
    closePolicy: barrierDismissible ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.CloseOnEscape

    T.Overlay.modal: Rectangle { color: dialog.barrierColor } // qmllint disable unqualified
    T.Overlay.modeless: Rectangle { color: dialog.barrierColor } // qmllint disable unqualified

    enter: WorkspaceDialogEnter { duration: dialog.motion }
    exit: WorkspaceDialogExit { duration: dialog.motion }

    background: Rectangle {
        color: dialog.theme.surface
        radius: 14
        border.width: 1
        border.color: dialog.theme.outlineVariant
    }

    // The actions stay in view below the scrolling title and body, so a tall form on a
    // short window never hides its buttons.
    contentItem: Item {
        implicitWidth: dialog.dialogWidth
        implicitHeight: layout.implicitHeight + actionSpace
        readonly property real actionSpace: actionRow.visible ? actionRow.height + 18 : 0
        Flickable {
            id: scroller
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: parent.height - parent.actionSpace
            contentHeight: layout.implicitHeight
            clip: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            // A field the keyboard moves to (Tab, Shift+Tab) is scrolled into view, so the
            // person always sees where they type.
            function reveal(item) {
                let inside = item
                while (inside && inside !== layout) inside = inside.parent
                if (!inside || contentHeight <= height) return
                const top = item.mapToItem(layout, 0, 0).y
                const bottom = top + item.height
                if (top < contentY)
                    contentY = Math.max(0, top - 12)
                else if (bottom > contentY + height)
                    contentY = Math.min(contentHeight - height, bottom - height + 12)
            }
            Connections {
                target: scroller.Window.window
                function onActiveFocusItemChanged() {
                    const window = scroller.Window.window
                    if (dialog.opened && window && window.activeFocusItem) scroller.reveal(window.activeFocusItem)
                }
            }
            ScrollBar.vertical: ScrollBar {
                id: scrollBar
                policy: scroller.contentHeight > scroller.height + 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }
            Column {
                id: layout
                // Clear of the scroll bar while there is one.
                width: parent.width - (scrollBar.policy === ScrollBar.AlwaysOn ? scrollBar.width + 6 : 0)
                spacing: 18
                Text {
                    textFormat: Text.PlainText
                    visible: dialog.title !== ""
                    width: parent.width
                    text: dialog.title
                    wrapMode: Text.Wrap
                    color: dialog.theme.onSurface
                    font: dialog.theme.titleLarge
                }
                Column {
                    id: bodyColumn
                    width: parent.width
                    spacing: 12
                }
            }
        }
        Row {
            id: actionRow
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 8
            visible: children.length > 0
        }
    }

    onClosed: finished(result)
}
