import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The frame of every attached inspector: a header with the icon, the title and a close
// button; the body (the frame's children) in a smoothly scrolling view whose position is
// kept per team and `kind`; and a footer, at most 0.44 of the frame's height but never less
// than 90, with the inline error (`errorText`) above the actions (`actions`).
//
// Given: icon, title, kind ("job", "document", "member", "conversation"), teamId, errorText,
// actions (items of the footer), screenState (optional, keeps the scroll position).
// Signals: closeRequested() (the close button), dismissError().
Rectangle {
    id: frame
    objectName: "team-inspector-" + kind
    property string icon: "info"
    property string title: ""
    property string kind: "item"
    property string teamId: ""
    property string errorText: ""
    property var screenState: null
    property bool closeEnabled: true
    default property alias content: bodyColumn.data
    property alias actions: actionColumn.data
    signal closeRequested()
    signal dismissError()

    readonly property string scrollKey: teamId + "-" + kind + "-inspector-scroll"
    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1

    color: Theme.surface
    Accessible.role: Accessible.Pane
    Accessible.name: title

    Rectangle {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Theme.outlineVariant
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 1
        spacing: 0

        // Header.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(60, headerRow.implicitHeight + 16)
            RowLayout {
                id: headerRow
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 10
                spacing: 10
                WorkspaceIcon {
                    Layout.preferredWidth: 22
                    Layout.preferredHeight: 22
                    name: frame.icon
                    color: Theme.primary
                }
                Label {
                    Layout.fillWidth: true
                    text: frame.title
                    elide: Text.ElideRight
                    color: Theme.onSurface
                    font.pixelSize: 16 * frame.textScale
                    font.weight: Font.Medium
                    Accessible.role: Accessible.Heading
                }
                WorkspaceIconButton {
                    objectName: "team-inspector-close"
                    iconName: "close"
                    enabled: frame.closeEnabled
                    tooltip: "Close " + frame.title.toLowerCase()
                    onClicked: frame.closeRequested()
                }
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.outlineVariant
            }
        }

        // Body.
        SmoothScroll {
            id: body
            objectName: "team-inspector-body"
            Layout.fillWidth: true
            Layout.fillHeight: true
            reduceMotion: Theme.reduceMotion
            contentWidth: width
            contentHeight: bodyColumn.implicitHeight + 40
            ColumnLayout {
                id: bodyColumn
                x: 20
                y: 20
                width: body.width - 40
                spacing: 0
            }
            onContentYChanged: if (frame.screenState && restored) frame.screenState.rememberScroll(frame.scrollKey, contentY)
            property bool restored: false
            Component.onCompleted: {
                if (frame.screenState) contentY = frame.screenState.scrollPosition(frame.scrollKey)
                restored = true
            }
        }

        // Footer.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.outlineVariant
            visible: footerColumn.implicitHeight > 0
        }
        Flickable {
            id: footer
            objectName: "team-inspector-footer"
            Layout.fillWidth: true
            readonly property real wanted: footerColumn.implicitHeight + (footerColumn.implicitHeight > 0 ? 32 : 0)
            Layout.preferredHeight: Math.min(wanted, Math.max(90, frame.height * 0.44))
            clip: true
            contentWidth: width
            contentHeight: wanted
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            ColumnLayout {
                id: footerColumn
                x: 20
                y: 16
                width: footer.width - 40
                spacing: 10
                TeamInlineError {
                    visible: frame.errorText !== ""
                    Layout.fillWidth: true
                    message: frame.errorText
                    onDismissed: frame.dismissError()
                }
                ColumnLayout {
                    id: actionColumn
                    Layout.fillWidth: true
                    spacing: 8
                }
            }
        }
    }
}
