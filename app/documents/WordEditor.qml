import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Brelt

// The full-screen rich document editor, opened through WorkspaceDialogs.showWorkspaceDialog
// (not dismissed by a click outside). The page runs in a web view; WordEditorState holds
// the bridge and everything it decides. `finished` fires once the editor has closed.
Popup {
    id: dialog
    objectName: "wordEditor"

    property string title: ""
    property string plainText: ""
    // The stored rich document map (undefined or empty when there is none). Given no default
    // binding, so a value set while the dialog is created stays.
    property var document
    property bool readOnly: false
    // A function taking the saved document map; see WordEditorState.saveHandler.
    property var saveHandler
    property string libraryFolder: ""
    property bool barrierDismissible: false
    property var result: undefined
    readonly property WordEditorState editorState: state

    signal finished(var result)

    parent: T.Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 800
    height: parent ? parent.height : 600
    padding: 0
    modal: true
    dim: false
    focus: true
    // Escape and back go to the state: while the page is shown, it is asked to close.
    closePolicy: Popup.NoAutoClose

    background: Rectangle { color: "#F5F3EF" }

    WordEditorState {
        id: state
        title: dialog.title
        plainText: dialog.plainText
        document: dialog.document
        readOnly: dialog.readOnly
        saveHandler: dialog.saveHandler
        libraryFolder: dialog.libraryFolder
        context: dialog.contentItem
        onCloseRequested: dialog.close()
    }

    Shortcut {
        // StandardKey is a global of Qt Quick that the linter of Qt 6.4 does not know.
        sequences: [StandardKey.Cancel, StandardKey.Back] // qmllint disable unqualified
        enabled: dialog.opened
        context: Qt.WindowShortcut
        onActivated: state.backRequested()
    }

    contentItem: Item {
        Loader {
            id: page
            objectName: "wordEditorPage"
            anchors.fill: parent
            active: state.ready && state.failureText === ""
            asynchronous: false
            source: active ? "WordEditorWebView.qml" : ""
            onLoaded: item.editorState = state
            onStatusChanged: {
                if (status === Loader.Error)
                    state.openFailed("The web view could not be created.")
            }
        }

        BusyIndicator {
            objectName: "wordEditorLoading"
            anchors.centerIn: parent
            running: visible
            visible: !state.ready && state.failureText === ""
        }

        Column {
            objectName: "wordEditorFailure"
            visible: state.failureText !== ""
            anchors.centerIn: parent
            width: Math.min(600, parent.width - 48)
            spacing: 20
            Text {
                objectName: "wordEditorFailureText"
                width: parent.width
                text: state.failureText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: "#22201C"
                font.pixelSize: Math.round(15 * Theme.textScale)
            }
            WorkspaceButton {
                objectName: "wordEditorBack"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Back to Job"
                onClicked: state.close()
            }
        }
    }

    onOpened: state.initialize()
    onClosed: {
        state.close()
        finished(result)
    }
}
