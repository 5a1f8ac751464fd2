import QtQuick
import Brelt

// A file sent with a message: an image as a cropped thumbnail, any other file as a chip with
// its name and size. An image that cannot be read shows a plain box with an image icon.
Item {
    id: view
    property string name: ""
    property string path: ""
    property string url: ""
    property bool isImage: false
    property string sizeLabel: ""
    readonly property bool thumbnail: isImage && path !== "" && picture.status !== Image.Error
    objectName: "assistant-sent-attachment-" + name
    width: isImage ? 124 : Math.min(260, chip.implicitWidth)
    height: isImage ? 84 : 48

    Image {
        id: picture
        anchors.fill: parent
        visible: view.thumbnail
        source: view.isImage ? view.url : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        sourceSize.width: 248
    }
    Rectangle {
        anchors.fill: parent
        visible: view.isImage && !view.thumbnail
        radius: 10
        color: Theme.surfaceContainerHigh
        WorkspaceIcon {
            anchors.centerIn: parent
            name: "image"
            color: Theme.onSurfaceVariant
        }
    }
    Rectangle {
        id: chip
        visible: !view.isImage
        anchors.fill: parent
        implicitWidth: chipRow.implicitWidth + 24
        radius: 10
        color: Theme.surface
        border.width: 1
        border.color: Theme.outlineVariant
        Row {
            id: chipRow
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            WorkspaceIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "document"
                color: Theme.onSurfaceVariant
            }
            Column {
                width: Math.min(implicitWidth, 200)
                WorkspaceText {
                    width: Math.min(implicitWidth, 200)
                    text: view.name
                    elide: Text.ElideRight
                    wrapMode: Text.NoWrap
                    font.family: Theme.bodySmall.family
                    font.pixelSize: Math.round(12 * Theme.textScale)
                    font.bold: true
                    color: Theme.onSurface
                }
                WorkspaceText {
                    text: view.sizeLabel
                    font: Theme.labelSmall
                    color: Theme.onSurfaceVariant
                }
            }
        }
    }
}
