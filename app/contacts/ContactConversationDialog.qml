import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The live private conversation with one contact. It shows what the thread held at its last
// rebuild (after each refresh and each change of the sending flag), not every state change.
WorkspaceDialog {
    id: dialog
    objectName: "contactConversationDialog"
    required property ContactConversation conversation
    dialogWidth: 620
    padding: 20

    onClosed: dialog.conversation.close()
    // The dialog is opened to write: the message field takes the keyboard at once.
    onOpened: composer.forceActiveFocus()

    function sendFrom(fromField) {
        dialog.conversation.send(composer.text, fromField)
    }

    Connections {
        target: dialog.conversation
        function onSent() { composer.text = "" }
        function onFailed(sentence) { failureBar.show(sentence, 4000) }
    }

    Item {
        width: parent.width
        height: 520
        ColumnLayout {
            anchors.fill: parent
            spacing: 12
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Avatar { name: dialog.conversation.peerName; size: 40 }
                Column {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "conversationPeerName"
                        width: parent.width
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        text: dialog.conversation.peerName
                        color: Theme.onSurface
                        font: Theme.titleMedium
                    }
                    Text {
                        width: parent.width
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        text: dialog.conversation.subtitle
                        color: Theme.onSurfaceVariant
                        font: Theme.bodySmall
                    }
                }
                WorkspaceIconButton {
                    objectName: "conversationClose"
                    iconName: "close"
                    tooltip: "Close"
                    onClicked: dialog.close()
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                EmptyState {
                    objectName: "conversationEmpty"
                    anchors.fill: parent
                    visible: thread.count === 0
                    icon: "forum"
                    title: "Start the conversation"
                    text: "Messages are stored in this private contact channel and appear on both apps."
                }
                ListView {
                    highlightFollowsCurrentItem: false
                    id: thread
                    objectName: "conversationThread"
                    anchors.fill: parent
                    visible: count > 0
                    clip: true
                    spacing: 8
                    model: dialog.conversation.messages
                    onCountChanged: toEnd.restart()
                    Timer { id: toEnd; interval: 0; onTriggered: thread.positionViewAtEnd() }
                    Component.onCompleted: positionViewAtEnd()
                    delegate: Item {
                        id: row
                        required property string body
                        required property string meta
                        required property bool mine
                        width: ListView.view.width
                        height: bubble.height
                        Rectangle {
                            id: bubble
                            anchors.right: row.mine ? parent.right : undefined
                            anchors.left: row.mine ? undefined : parent.left
                            width: Math.min(440, Math.max(bodyText.implicitWidth, metaText.implicitWidth) + 24, row.width)
                            height: bubbleColumn.implicitHeight + 16
                            radius: 12
                            color: row.mine ? Theme.primaryContainer : Theme.surfaceContainerHigh
                            Column {
                                id: bubbleColumn
                                x: 12
                                y: 8
                                width: bubble.width - 24
                                spacing: 4
                                TextEdit {
                                    id: bodyText
                                    objectName: "conversationBody"
                                    width: parent.width
                                    textFormat: TextEdit.PlainText
                                    readOnly: true
                                    selectByMouse: true
                                    wrapMode: TextEdit.Wrap
                                    text: row.body
                                    color: row.mine ? Theme.onPrimaryContainer : Theme.onSurface
                                    font: Theme.bodyMedium
                                }
                                Text {
                                    id: metaText
                                    width: parent.width
                                    textFormat: Text.PlainText
                                    text: row.meta
                                    color: Theme.onSurfaceVariant
                                    font: Theme.labelSmall
                                }
                            }
                        }
                    }
                }
            }
            WorkspaceDivider { Layout.fillWidth: true }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                ScrollView {
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(Math.max(composer.implicitHeight, 2 * composer.lineHeight + 16),
                                                     4 * composer.lineHeight + 16)
                    TextArea {
                        id: composer
                        objectName: "conversationComposer"
                        readonly property real lineHeight: 21
                        enabled: !dialog.conversation.sending
                        placeholderText: dialog.conversation.composerHint
                        placeholderTextColor: Theme.onSurfaceVariant
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        color: Theme.onSurface
                        font: Theme.bodyMedium
                        rightPadding: 30
                        Keys.onReturnPressed: (event) => {
                            if (event.modifiers & Qt.ShiftModifier) { event.accepted = false; return }
                            dialog.sendFrom(true)
                        }
                        background: Rectangle {
                            radius: 8
                            color: Theme.surface
                            border.width: composer.activeFocus ? 2 : 1
                            border.color: composer.activeFocus ? Theme.primary : Theme.outlineVariant
                            WorkspaceIcon {
                                name: "visibility_off"
                                color: Theme.onSurfaceVariant
                                width: 16
                                height: 16
                                anchors.right: parent.right
                                anchors.rightMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                }
                RoundButton {
                    id: sendButton
                    objectName: "conversationSend"
                    enabled: !dialog.conversation.sending
                    implicitWidth: 44
                    implicitHeight: 44
                    Accessible.name: "Send message"
                    ToolTip.visible: hovered
                    ToolTip.text: "Send message"
                    onClicked: dialog.sendFrom(false)
                    background: Rectangle { radius: 22; color: sendButton.enabled ? Theme.primary : Theme.surfaceContainerHigh }
                    contentItem: Item {
                        WorkspaceIcon {
                            anchors.centerIn: parent
                            visible: !dialog.conversation.sending
                            name: "arrow_back"
                            rotation: 90
                            color: Theme.onPrimary
                            width: 18
                            height: 18
                        }
                        BusyIndicator {
                            anchors.centerIn: parent
                            visible: dialog.conversation.sending
                            running: visible
                            width: 22
                            height: 22
                        }
                    }
                }
            }
        }
        MessageBar {
            id: failureBar
            objectName: "conversationFailure"
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }
}
