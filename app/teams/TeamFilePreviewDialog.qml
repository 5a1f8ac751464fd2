import QtQuick
import Brelt

// A team file opened from elsewhere (the search's team-file results): a header with the
// file's name, the team's name and a close button over the Library's thumbnail of the file.
// The thumbnail reads the file's own local path (a local team's stored copy); a connected
// team's file, which has none on this device, shows the placeholder of its type.
WorkspaceDialog {
    id: dialog
    objectName: "team-file-preview-dialog"
    property PellivaneState state: null
    property string teamId: ""
    property string fileId: ""
    // Given by the Documents tab: the entry's item with the path of its local copy.
    property var givenItem: null
    readonly property var item: givenItem !== null ? givenItem : TeamFiles.item(state, teamId, fileId)
    property string subtitle: item.teamName !== undefined ? item.teamName : ""

    dialogWidth: 900
    padding: 16

    Row {
        width: parent.width
        spacing: 8
        Column {
            width: parent.width - closeButton.width - parent.spacing
            spacing: 2
            WorkspaceText {
                objectName: "team-file-preview-title"
                width: parent.width
                text: dialog.item.name !== undefined ? dialog.item.name : "File unavailable"
                font: dialog.theme.titleMedium
                color: dialog.theme.onSurface
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            WorkspaceText {
                visible: dialog.subtitle !== ""
                width: parent.width
                text: dialog.subtitle
                color: dialog.theme.onSurfaceVariant
                elide: Text.ElideRight
            }
        }
        WorkspaceIconButton {
            id: closeButton
            objectName: "team-file-preview-close"
            iconName: "close"
            tooltip: "Close preview"
            onClicked: dialog.done(undefined)
        }
    }
    LibraryFilePreview {
        visible: dialog.item.id !== undefined
        width: parent.width
        // No Library state: the path is the team file's own copy, not a Library record's.
        item: dialog.item
    }
    WorkspaceText {
        visible: dialog.item.id === undefined
        width: parent.width
        text: "This file is no longer available on this device."
    }
}
