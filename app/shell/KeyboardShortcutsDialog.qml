import QtQuick
import Brelt

// The keyboard shortcuts of the main window.
WorkspaceDialog {
    id: dialog
    objectName: "keyboardShortcutsDialog"
    title: "Keyboard shortcuts"
    dialogWidth: 380

    Repeater {
        model: [
            { description: "Search workspace", keys: "Ctrl + K" },
            { description: "Previous page", keys: "Alt + ←" },
            { description: "Next page", keys: "Alt + →" },
            { description: "Open Settings", keys: "Ctrl + ," },
            { description: "Move between controls", keys: "Tab" },
            { description: "Close a dialog", keys: "Esc" }
        ]
        delegate: Item {
            id: shortcut
            required property var modelData
            width: 380
            height: 34
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: shortcut.modelData.description
                color: Theme.onSurface
                font: Theme.bodyMedium
            }
            Rectangle {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: keys.implicitWidth + 16
                height: keys.implicitHeight + 8
                radius: 6
                color: Theme.surfaceContainerLow
                border.width: 1
                border.color: Theme.outlineVariant
                Text {
                    id: keys
                    anchors.centerIn: parent
                    text: shortcut.modelData.keys
                    color: Theme.onSurfaceVariant
                    font: Theme.bodySmall
                }
            }
        }
    }
    actions: [
        WorkspaceButton { objectName: "shortcutsDone"; text: "Done"; onClicked: dialog.done(true) }
    ]
}
