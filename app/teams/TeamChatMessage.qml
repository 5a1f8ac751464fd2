import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// One message of the thread: the day line above it when the day changed, the sender's avatar,
// name and time, the quote of the message it answers, its text and its file and job chips.
Item {
    id: row
    required property string recordId
    required property string sender
    required property var avatar
    required property string time
    required property string separator
    required property string quote
    required property string text
    required property var files
    required property var jobs
    property ThemeData theme: Theme
    signal replyRequested(string id)
    signal copyRequested(string id)
    signal openDocument(string id)
    signal openJob(string id)

    objectName: "team-message-" + recordId
    implicitHeight: column.implicitHeight + 8

    ColumnLayout {
        id: column
        x: 12
        width: parent.width - 24
        spacing: 4
        WorkspaceText {
            Layout.fillWidth: true
            visible: row.separator !== ""
            text: row.separator
            horizontalAlignment: Text.AlignHCenter
            color: row.theme.onSurfaceVariant
            font: row.theme.labelSmall
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 44
                implicitHeight: 44
                radius: 0.28 * 44
                color: row.theme.primaryContainer
                clip: true
                Text {
                    anchors.centerIn: parent
                    visible: photo.status !== Image.Ready
                    textFormat: Text.PlainText
                    text: row.avatar.initials
                    color: row.theme.onPrimaryContainer
                    font.pixelSize: Math.round(14 * Theme.textScale)
                    font.weight: 700
                }
                Image {
                    id: photo
                    anchors.fill: parent
                    source: String(row.avatar.data).startsWith("data:image/") ? row.avatar.data : ""
                    fillMode: Image.PreserveAspectCrop
                }
                ToolTip.visible: avatarHover.hovered
                ToolTip.text: row.avatar.name
                HoverHandler { id: avatarHover }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                RowLayout {
                    Layout.fillWidth: true
                    WorkspaceText {
                        text: row.sender
                        font.pixelSize: Math.round(14 * Theme.textScale)
                        font.weight: 500
                        elide: Text.ElideRight
                    }
                    WorkspaceText { text: row.time; color: row.theme.onSurfaceVariant; font: row.theme.labelSmall }
                    Item { Layout.fillWidth: true }
                    WorkspaceIconButton {
                        id: actionsButton
                        objectName: "team-message-actions-" + row.recordId
                        iconName: "expand_more"
                        implicitWidth: 28
                        implicitHeight: 28
                        padding: 5
                        tooltip: "Message actions"
                        onClicked: menu.open()
                        Menu {
                            id: menu
                            y: actionsButton.height
                            MenuItem { objectName: "team-message-reply"; text: "Reply"; onTriggered: row.replyRequested(row.recordId) }
                            MenuItem { objectName: "team-message-copy"; text: "Copy message"; onTriggered: row.copyRequested(row.recordId) }
                        }
                    }
                }
                WorkspaceText {
                    objectName: "team-message-quote"
                    Layout.fillWidth: true
                    visible: row.quote !== ""
                    text: row.quote
                    color: row.theme.onSurfaceVariant
                    font: row.theme.bodySmall
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                // The bubble's size comes from the row's width, not from the layout's passes: a
                // layout keeps a wrapped text's height from an earlier, narrower pass.
                Rectangle {
                    visible: row.text !== ""
                    Layout.preferredWidth: bubbleText.width + 24
                    Layout.preferredHeight: bubbleText.contentHeight + 16
                    radius: 10
                    color: row.theme.surfaceContainerHigh
                    TextEdit {
                        id: bubbleText
                        objectName: "team-message-text"
                        x: 12
                        y: 8
                        // The row less its margins (12 + 12), the avatar and its gap (44 + 10)
                        // and the bubble's padding (12 + 12).
                        width: Math.max(0, Math.min(implicitWidth, row.width - 102))
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        text: row.text
                        color: row.theme.onSurface
                        font.pixelSize: Math.round(14 * Theme.textScale)
                        selectionColor: Qt.rgba(row.theme.primary.r, row.theme.primary.g, row.theme.primary.b, 0.35)
                    }
                }
                Repeater {
                    model: row.files
                    delegate: TeamChatChip {
                        required property var modelData
                        Layout.fillWidth: true
                        chip: modelData
                        theme: row.theme // qmllint disable unqualified
                        missingIcon: "warning"
                        onActivated: row.openDocument(modelData.id) // qmllint disable unqualified
                    }
                }
                Repeater {
                    model: row.jobs
                    delegate: TeamChatChip {
                        required property var modelData
                        Layout.fillWidth: true
                        chip: modelData
                        theme: row.theme // qmllint disable unqualified
                        missingIcon: "warning"
                        onActivated: row.openJob(modelData.id) // qmllint disable unqualified
                    }
                }
            }
        }
    }
}
