import QtQuick
import Brelt

// A Library file opened from elsewhere (the search's file results): its thumbnail, with the
// full preview one click away.
WorkspaceDialog {
    id: dialog
    objectName: "library-file-preview-dialog"
    property PellivaneState state: null
    property string fileId: ""
    readonly property var item: LibraryFiles.item(state, fileId)

    title: item.name !== undefined ? item.name : "File unavailable"
    dialogWidth: 420

    LibraryFilePreview {
        visible: dialog.item.id !== undefined
        width: parent.width
        state: dialog.state
        item: dialog.item
    }
    WorkspaceText {
        visible: dialog.item.id === undefined
        width: parent.width
        text: "This file is no longer available on this device."
    }
    Component { id: viewerComponent; LibraryFileViewer {} }
    actions: [
        WorkspaceButton {
            objectName: "library-file-preview-open"
            visible: dialog.item.previewable === true
            variant: "outlined"
            text: "Preview"
            onClicked: WorkspaceDialogs.showWorkspaceDialog(viewerComponent, dialog.contentItem,
                                                            { state: dialog.state, fileId: dialog.fileId })
        },
        WorkspaceButton {
            objectName: "library-file-preview-close"
            text: "Close preview"
            onClicked: dialog.done(undefined)
        }
    ]
}
