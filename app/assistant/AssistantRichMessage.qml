import QtQuick
import QtQuick.Controls.Basic
import Brelt

// A message body rendered from its Markdown (by the page state, with raw HTML kept as text),
// selectable. Images the reply names by an https address wait for the person to ask for them;
// any other image shows as its alt text only.
Column {
    id: rich
    property string html: ""
    property var images: []
    property bool fromUser: false
    property string messageId: ""
    // Only the shown copy of a message names its parts, so a lookup by name finds that one.
    property bool named: true
    // The body's width unwrapped, for a bubble that fits its text.
    // Read only for bubbles: the unwrapped width costs a second layout of the text.
    readonly property real naturalWidth: fromUser ? body.implicitWidth : 0
    spacing: 8

    TextEdit {
        id: body
        objectName: rich.named ? "assistant-message-body-" + rich.messageId : ""
        width: rich.width
        readOnly: true
        selectByMouse: true
        textFormat: TextEdit.RichText
        wrapMode: TextEdit.Wrap
        text: rich.html
        color: Theme.onSurface
        selectionColor: Theme.primaryContainer
        selectedTextColor: Theme.onPrimaryContainer
        font.family: Theme.bodyMedium.family
        font.pixelSize: Math.round((rich.fromUser ? 13 : 14) * Theme.textScale)
        // Links open in the person's browser; nothing else in a reply is followed.
        onLinkActivated: (link) => {
            if (/^(https?:|mailto:)/i.test(link)) Qt.openUrlExternally(link)
        }
        HoverHandler {
            enabled: body.hoveredLink !== ""
            cursorShape: Qt.PointingHandCursor
        }
    }

    Repeater {
        model: rich.images
        Item {
            id: picture
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property AssistantRichMessage outerRich: rich // qmllint disable unqualified
            required property int index
            required property var modelData
            property bool asked: false
            width: picture.outerRich.width
            height: asked ? (image.status === Image.Error ? failed.height : Math.min(340, Math.max(24, image.paintedHeight))) : load.height

            WorkspaceButton {
                id: load
                objectName: picture.outerRich.named ? "assistant-load-image-" + picture.outerRich.messageId + "-" + picture.index : ""
                visible: !picture.asked
                variant: "outlined"
                iconName: "image"
                text: "Load image"
                Accessible.description: picture.modelData.label
                onClicked: picture.asked = true
            }
            Image {
                id: image
                objectName: picture.outerRich.named ? "assistant-image-" + picture.outerRich.messageId + "-" + picture.index : ""
                visible: picture.asked && status !== Image.Error
                width: picture.width
                height: 340
                fillMode: Image.PreserveAspectFit
                horizontalAlignment: Image.AlignLeft
                verticalAlignment: Image.AlignTop
                asynchronous: true
                source: picture.asked ? picture.modelData.url : ""
                Accessible.role: Accessible.Graphic
                Accessible.name: picture.modelData.label
            }
            Rectangle {
                id: failed
                visible: picture.asked && image.status === Image.Error
                width: Math.min(picture.width, 320)
                height: 64
                radius: 10
                color: Theme.surfaceContainerHigh
                WorkspaceText {
                    anchors.centerIn: parent
                    width: parent.width - 24
                    horizontalAlignment: Text.AlignHCenter
                    text: picture.modelData.fallback
                    wrapMode: Text.Wrap
                    font: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                }
            }
        }
    }
}
