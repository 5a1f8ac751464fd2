import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The open conversation: its header with search and the conversation actions, the messages
// with day separators, reply quotes and file and job chips, and the composer. Every text that
// people wrote is shown as plain text.
Item {
    id: thread
    objectName: "team-chat-thread"
    property TeamChatState chat: null
    property ThemeData theme: Theme
    signal openDocument(string fileId)
    signal openJob(string jobId)
    signal conversationAction(string action)
    signal searchRequested()
    signal linkJobRequested()
    signal mentionRequested()

    // The key rule of the composer: the main Return key without Shift, not held down and with no
    // input-method composition under way, sends; everything else belongs to the field.
    function sendsOnKey(event, composing) {
        return event.key === Qt.Key_Return && !(event.modifiers & Qt.ShiftModifier)
                && !(event.modifiers & Qt.KeypadModifier) && !event.isAutoRepeat && !composing
    }
    function restorePosition() {
        messageList.offsetKey = ""
        positioning.toEnd = false
        positioning.restart()
    }
    function scrollToEnd() {
        positioning.toEnd = true
        positioning.restart()
    }
    // Positions the list once the rows of the new conversation are laid out.
    Timer {
        id: positioning
        interval: 0
        property bool toEnd: false
        onTriggered: {
            if (!thread.chat) return
            const list = messageList
            // A plain object: the linter reads the map as a type without these keys.
            const place = toEnd ? { offset: -1, index: -1, into: 0 } : Object.assign({}, thread.chat.restoredPosition())
            if (place.offset < 0) {
                list.positionViewAtEnd()
            } else if (place.index >= 0) {
                list.positionViewAtIndex(place.index, ListView.Beginning)
                list.contentY += place.into
            } else {
                list.contentY = list.originY + Math.max(0, Math.min(place.offset, list.contentHeight - list.height))
            }
            list.offsetKey = thread.chat.chatKey
            list.remember()
        }
    }

    Connections {
        target: thread.chat
        function onRestorePositionRequested() { thread.restorePosition() }
        function onScrollToEndRequested() { thread.scrollToEnd() }
        function onComposerTextChanged() {
            if (field.text !== thread.chat.composerText) {
                field.text = thread.chat.composerText
                field.cursorPosition = field.length
            }
        }
    }
    Component.onCompleted: {
        if (chat) field.text = chat.composerText
        restorePosition()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 12
            TeamConversationBadge {
                size: 44
                badge: thread.chat ? thread.chat.activeChannelBadge : "#"
                isPrivate: thread.chat ? thread.chat.activeChannelPrivate : false
                general: thread.chat ? thread.chat.activeChannelId === "general" : true
            }
            // A positioner: its height follows the title's wrapped lines at the width it gets,
            // which a layout would keep from an earlier, narrower pass.
            Column {
                id: titleColumn
                Layout.fillWidth: true
                spacing: 2
                WorkspaceText {
                    objectName: "team-chat-title"
                    width: titleColumn.width
                    text: thread.chat ? thread.chat.activeChannelName : ""
                    font.pixelSize: Math.round(21 * Theme.textScale)
                    font.weight: 700
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    ToolTip.visible: titleHover.hovered
                    ToolTip.text: text
                    HoverHandler { id: titleHover }
                }
                WorkspaceText {
                    text: thread.chat ? thread.chat.activeMemberCountLabel : ""
                    color: thread.theme.onSurfaceVariant
                    font: thread.theme.bodySmall
                }
            }
            WorkspaceIconButton {
                objectName: "team-chat-search"
                iconName: "search"
                tooltip: "Search messages"
                onClicked: thread.searchRequested()
            }
            WorkspaceIconButton {
                id: actionsButton
                objectName: "team-chat-conversation-actions"
                iconName: "menu"
                tooltip: "Conversation actions"
                onClicked: actionsMenu.open()
                Menu {
                    id: actionsMenu
                    y: actionsButton.height
                    MenuItem {
                        objectName: "team-chat-action-details"
                        text: "Show conversation details"
                        onTriggered: thread.conversationAction("details")
                    }
                    MenuItem { text: "Conversation members"; onTriggered: thread.conversationAction("members") }
                    MenuItem {
                        objectName: "team-chat-action-edit"
                        text: "Name and participants"
                        visible: thread.chat && thread.chat.canManageActive
                        height: visible ? implicitHeight : 0
                        onTriggered: thread.conversationAction("edit")
                    }
                    MenuItem {
                        objectName: "team-chat-action-delete"
                        text: "Delete conversation"
                        visible: thread.chat && thread.chat.canManageActive
                        height: visible ? implicitHeight : 0
                        onTriggered: thread.conversationAction("delete")
                    }
                }
            }
        }
        WorkspaceDivider { Layout.fillWidth: true }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            visible: thread.chat !== null && thread.chat.messageQuery !== ""
            WorkspaceText {
                Layout.fillWidth: true
                text: thread.chat ? "Search: " + thread.chat.messageQuery : ""
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            WorkspaceButton {
                objectName: "team-chat-search-clear"
                variant: "text"
                text: "Clear"
                onClicked: thread.chat.messageQuery = ""
            }
        }

        // Messages
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ListView {
                // No highlight is drawn here; left to follow the current row it would glide across a long
                // list at its own pace, asking for a frame at every step while nothing on screen moves.
                highlightFollowsCurrentItem: false
                id: messageList
                objectName: "team-chat-messages"
                anchors.fill: parent
                // A little air between the thread's header and its first message.
                anchors.topMargin: 8
                clip: true
                model: thread.chat ? thread.chat.messages : null
                spacing: 4
                boundsBehavior: Flickable.StopAtBounds
                // The conversation whose position the list shows; until it is restored, moves
                // (the rows of the next conversation replacing these) are not remembered.
                property string offsetKey: ""
                onContentYChanged: if (thread.chat && offsetKey !== "" && offsetKey === thread.chat.chatKey) remember()
                // The offset, and the row at the top with how far into it the list starts.
                function remember() {
                    let top = null
                    for (let y = contentY + 1; !top && y < contentY + 1 + spacing + 2; ++y) top = itemAt(width / 2, y)
                    const id = top ? String(top["recordId"]) : ""
                    thread.chat.rememberOffset(contentY - originY, id, top ? contentY - top.y : 0)
                }
                ScrollBar.vertical: ScrollBar {}
                delegate: TeamChatMessage {
                    width: ListView.view.width
                    theme: thread.theme // qmllint disable unqualified
                    onReplyRequested: (id) => thread.chat.startReply(id)
                    onCopyRequested: (id) => thread.chat.copyMessage(id)
                    onOpenDocument: (id) => thread.openDocument(id)
                    onOpenJob: (id) => thread.openJob(id)
                }
            }
            EmptyState {
                anchors.fill: parent
                visible: messageList.count === 0
                icon: "forum"
                title: thread.chat && thread.chat.messageQuery !== "" ? "No messages found" : "Start the conversation"
                text: thread.chat && thread.chat.messageQuery !== ""
                      ? "Try a different search or clear the current query."
                      : "Share an update, ask a question or link a job."
            }
        }

        // Composer
        ColumnLayout {
            objectName: "team-chat-composer"
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                visible: thread.chat !== null && thread.chat.composerErrorLine !== ""
                WorkspaceIcon { name: "error"; color: thread.theme.error; implicitWidth: 18; implicitHeight: 18 }
                WorkspaceText {
                    objectName: "team-chat-composer-error"
                    Layout.fillWidth: true
                    text: thread.chat ? thread.chat.composerErrorLine : ""
                    color: thread.theme.error
                }
                WorkspaceIconButton {
                    iconName: "close"
                    tooltip: "Dismiss error"
                    onClicked: thread.chat.dismissComposerError()
                }
            }
            RowLayout {
                Layout.fillWidth: true
                visible: thread.chat !== null && thread.chat.replyToMessageId !== ""
                WorkspaceText {
                    objectName: "team-chat-reply-banner"
                    Layout.fillWidth: true
                    text: thread.chat ? thread.chat.replyBanner : ""
                    color: thread.theme.onSurfaceVariant
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                WorkspaceIconButton {
                    iconName: "close"
                    tooltip: "Cancel reply"
                    onClicked: thread.chat.cancelReply()
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                WorkspaceIconButton {
                    id: attachButton
                    objectName: "team-chat-attachment-menu"
                    Layout.alignment: Qt.AlignBottom
                    iconName: "add"
                    tooltip: thread.chat && thread.chat.uploading ? "Adding document…"
                                                                  : "Attach file, link a job or mention a member"
                    enabled: thread.chat !== null && !thread.chat.sending && !thread.chat.uploading && thread.chat.writable
                    onClicked: attachMenu.open()
                    Menu {
                        id: attachMenu
                        y: -implicitHeight
                        MenuItem {
                            objectName: "team-chat-attach-file"
                            text: thread.chat ? thread.chat.attachFileLabel : ""
                            visible: thread.chat !== null && thread.chat.canAttachFile
                            height: visible ? implicitHeight : 0
                            onTriggered: thread.chat.attachFile()
                        }
                        MenuItem {
                            objectName: "team-chat-attach-job"
                            text: "Link a team job"
                            onTriggered: thread.linkJobRequested()
                        }
                        MenuItem {
                            objectName: "team-chat-attach-mention"
                            text: "Mention a team member"
                            onTriggered: thread.mentionRequested()
                        }
                    }
                }
                ScrollView {
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(Math.max(field.implicitHeight, 44), 4 * field.font.pixelSize * 1.5 + 24)
                    TextArea {
                        id: field
                        objectName: "team-chat-message-field"
                        placeholderText: thread.chat ? "Message " + thread.chat.activeChannelName : ""
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        readOnly: thread.chat !== null && thread.chat.sending
                        color: thread.theme.onSurface
                        placeholderTextColor: thread.theme.onSurfaceVariant
                        font: thread.theme.bodyMedium
                        Accessible.name: placeholderText
                        onTextChanged: if (thread.chat && text !== thread.chat.composerText) thread.chat.composerText = text
                        Keys.onPressed: (event) => {
                            if (thread.sendsOnKey(event, field.inputMethodComposing)) {
                                event.accepted = true
                                thread.chat.send()
                            }
                        }
                        background: Rectangle {
                            radius: 6
                            color: thread.theme.surface
                            border.width: field.activeFocus ? 2 : 1
                            border.color: field.activeFocus ? thread.theme.primary : thread.theme.outlineVariant
                        }
                    }
                }
                WorkspaceButton {
                    objectName: "team-chat-send"
                    Layout.alignment: Qt.AlignBottom
                    text: thread.chat && thread.chat.sending ? "Sending…" : "Send"
                    enabled: thread.chat !== null && thread.chat.canSend
                    onClicked: thread.chat.send()
                }
            }
        }
    }
}
