import QtQuick
import QtQuick.Controls.Basic
import Brelt

// The thumbnail of one file, 228 pixels high: the picture itself, the first page of a PDF,
// or a placeholder naming the type. It never shows an error.
Rectangle {
    id: box
    property ThemeData theme: Theme
    property PellivaneState state: null
    // {name, path, isFolder, changeTime}
    property var item: ({})

    objectName: "libraryFilePreview"
    implicitHeight: 228
    height: 228
    radius: 10
    color: theme.surfaceContainerLow
    border.width: 1
    border.color: theme.outlineVariant
    clip: true

    LibraryFilePreviewState {
        id: preview
        state: box.state
        item: box.item
    }

    BusyIndicator {
        objectName: "libraryThumbnailBusy"
        anchors.centerIn: parent
        running: preview.pending
        visible: preview.pending
    }

    PreviewPicture {
        objectName: "libraryThumbnailPicture"
        anchors.fill: parent
        anchors.margins: 8
        visible: preview.hasImage
        image: preview.image
        Accessible.role: Accessible.Graphic
        Accessible.name: preview.description
    }

    Column {
        objectName: "libraryThumbnailPlaceholder"
        visible: !preview.pending && !preview.hasImage
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 6
        WorkspaceIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: preview.isFolder ? "folder" : (preview.isPdf ? "pdf" : "file")
            color: box.theme.onSurfaceVariant
            width: 44
            height: 44
        }
        WorkspaceText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: preview.placeholderTitle
            font: box.theme.titleSmall
            color: box.theme.onSurface
        }
        WorkspaceText {
            visible: !preview.isFolder
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: preview.placeholderHint
            font: box.theme.bodySmall
            color: box.theme.onSurfaceVariant
        }
        WorkspaceText {
            visible: !preview.isFolder
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Use Preview below when available, or open the original."
            font: box.theme.bodySmall
            color: box.theme.onSurfaceVariant
        }
    }
}
