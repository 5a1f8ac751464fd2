import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The Chat tab of an open team: the conversations (a pane when wide, a drop-down when
// narrow) and the thread of the open one with its composer. The conversation's details are
// the tab's attached inspector, which asks the page for its dialogs. The page lays out what
// the chat state holds and opens the chat's dialogs.
Item {
    id: page
    objectName: "team-chat-page"
    property TeamChatState chat: null
    property ThemeData theme: Theme
    readonly property bool wide: width / theme.textScale >= 720
    // A file or job chip: the screen shows Documents with that file, or the job's inspector.
    signal openDocument(string fileId)
    signal openJob(string jobId)
    // "Show conversation details": the tab opens its inspector.
    signal detailsRequested()

    function afterwards(dialog, step) {
        if (dialog) dialog["finished"].connect(step)
    }
    function openEditor(editingId) {
        WorkspaceDialogs.showWorkspaceDialog(editorDialog, page, {
            chat: chat, editingId: editingId,
            initialName: editingId === "" ? "" : chat.activeChannelName,
            initialPrivate: editingId !== "" && chat.activeChannelPrivate
        }, false)
    }
    function conversationAction(action) {
        const id = chat.activeChannelId
        if (action === "details") page.detailsRequested()
        else if (action === "members") showMembers(id)
        else if (action === "edit" && chat.canManageConversation(id)) openEditor(id)
        else if (action === "delete" && chat.canManageConversation(id)) {
            const name = chat.activeChannelName
            afterwards(WorkspaceDialogs.showWorkspaceDialog(confirmDialog, page, {
                title: "Delete " + name + "?",
                message: "The conversation and its messages will be removed for everyone."
            }), (confirmed) => { if (confirmed === true) page.chat.deleteConversation(id) })
        }
    }
    function showMembers(id) {
        WorkspaceDialogs.showWorkspaceDialog(membersDialog, page, {
            title: chat.activeChannelName, chat: chat, channelId: id
        })
    }
    function search() {
        afterwards(WorkspaceDialogs.showWorkspaceDialog(searchDialog, page, { query: chat.messageQuery }),
                   (text) => { if (typeof text === "string") page.chat.messageQuery = text })
    }
    function linkJob() {
        const key = chat.chatKey
        afterwards(WorkspaceDialogs.showWorkspaceDialog(choiceDialog, page, {
            title: "Link a team Job", chat: chat, kind: "job", emptyText: "There are no team Jobs to link yet."
        }), (id) => { if (typeof id === "string") page.chat.appendToDraft(key, page.chat.jobReference(id)) })
    }
    function mention() {
        const key = chat.chatKey
        afterwards(WorkspaceDialogs.showWorkspaceDialog(choiceDialog, page, {
            title: "Mention a person", chat: chat, kind: "mention", emptyText: ""
        }), (name) => { if (typeof name === "string") page.chat.appendToDraft(key, page.chat.mentionText(name)) })
    }
    function sharedFiles() {
        afterwards(WorkspaceDialogs.showWorkspaceDialog(sharedFilesDialog, page, { chat: chat, channelId: chat.activeChannelId }),
                   (id) => { if (typeof id === "string") page.openDocument(id) })
    }

    // The conversation list returns to where the user left it in this team.
    function restoreList() {
        conversationList.offsetTeam = ""
        listPositioning.restart()
    }
    Timer {
        id: listPositioning
        interval: 0
        onTriggered: {
            if (!page.chat) return
            const list = conversationList
            const offset = page.chat.listOffset(page.chat.teamId)
            list.contentY = list.originY + Math.max(0, Math.min(offset, list.contentHeight - list.height))
            list.offsetTeam = page.chat.teamId
        }
    }
    Connections {
        target: page.chat
        function onTeamIdChanged() { page.restoreList() }
    }
    Component.onCompleted: restoreList()

    Rectangle { anchors.fill: parent; color: page.theme.surface }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 2
            WorkspaceText { text: "Team chat"; font: page.theme.titleLarge }
            WorkspaceText {
                Layout.fillWidth: true
                text: "Conversations shared with " + (page.chat ? page.chat.teamName : "") + "."
                color: page.theme.onSurfaceVariant
            }
            InlineNotice {
                Layout.fillWidth: true
                visible: page.chat !== null && page.chat.connectionNotice !== ""
                text: page.chat ? page.chat.connectionNotice : ""
            }
            InlineNotice {
                objectName: "team-chat-error-notice"
                Layout.fillWidth: true
                visible: page.chat !== null && page.chat.errorNotice !== ""
                icon: "error"
                text: page.chat ? page.chat.errorNotice : ""
            }
        }
        WorkspaceDivider { Layout.fillWidth: true }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            visible: !page.wide
            TeamTabDropdown {
                id: compactList
                objectName: "team-compact-conversations"
                Layout.fillWidth: true
                theme: page.theme
                dropdownId: "team-compact-conversations"
                value: page.chat ? page.chat.activeChannelId : "general"
                // Conversation ids, and their names as the shown labels.
                readonly property var channels: page.chat ? page.chat.channelOptions : []
                options: {
                    const ids = []
                    for (let i = 0; i < channels.length; ++i) ids.push(channels[i].id)
                    return ids
                }
                labels: {
                    const names = {}
                    for (let i = 0; i < channels.length; ++i) names[channels[i].id] = channels[i].name
                    return names
                }
                onChosen: (id) => page.chat.switchChannel(id)
            }
            WorkspaceIconButton {
                objectName: "team-compact-new-conversation"
                iconName: "add"
                tooltip: "New team conversation"
                enabled: page.chat !== null && page.chat.writable
                onClicked: page.openEditor("")
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            // Conversation pane
            ColumnLayout {
                objectName: "team-conversation-pane"
                visible: page.wide
                Layout.fillHeight: true
                Layout.preferredWidth: Math.max(280, Math.min(376, 0.35 * page.width))
                Layout.maximumWidth: Layout.preferredWidth
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 12
                    WorkspaceText { Layout.fillWidth: true; text: "Conversations"; font.pixelSize: Math.round(20 * Theme.textScale); font.weight: 700 }
                    WorkspaceButton {
                        objectName: "team-conversation-new"
                        text: "New"
                        iconName: "add"
                        onClicked: page.openEditor("")
                    }
                }
                WorkspaceTextField {
                    objectName: "team-conversation-search"
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    placeholderText: "Search conversations"
                    onTextChanged: page.chat.conversationQuery = text
                }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    ListView {
                        highlightFollowsCurrentItem: false
                        id: conversationList
                        objectName: "team-conversation-list"
                        anchors.fill: parent
                        clip: true
                        model: page.chat ? page.chat.conversations : null
                        // The team whose position the list shows; until it is restored for the
                        // open team, moves are not remembered, so rebuilding the rows for
                        // another team never overwrites that team's position.
                        property string offsetTeam: ""
                        onContentYChanged: if (page.chat && offsetTeam !== "" && offsetTeam === page.chat.teamId)
                                               page.chat.rememberListOffset(offsetTeam, contentY - originY)
                        delegate: ItemDelegate {
                            id: rowItem
                            required property string recordId
                            required property string name
                            required property bool isPrivate
                            required property string badge
                            required property string time
                            required property string preview
                            required property bool selected
                            objectName: "team-conversation-" + recordId
                            width: ListView.view.width
                            highlighted: selected
                            Accessible.role: Accessible.Button
                            Accessible.name: name
                            onClicked: page.chat.switchChannel(recordId) // qmllint disable unqualified
                            background: Rectangle {
                                color: rowItem.selected ? page.theme.secondaryContainer : (rowItem.hovered ? page.theme.hoverOverlay : "transparent") // qmllint disable unqualified
                                Rectangle { visible: rowItem.selected; width: 3; height: parent.height; color: page.theme.primary } // qmllint disable unqualified
                            }
                            contentItem: RowLayout {
                                spacing: 10
                                TeamConversationBadge {
                                    size: 48
                                    badge: rowItem.badge
                                    isPrivate: rowItem.isPrivate
                                    general: rowItem.recordId === "general"
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    RowLayout {
                                        Layout.fillWidth: true
                                        WorkspaceText { Layout.fillWidth: true; text: rowItem.name; font.family: page.theme.bodyMedium.family; font.pixelSize: page.theme.bodyMedium.pixelSize; font.weight: 600; maximumLineCount: 2; elide: Text.ElideRight } // qmllint disable unqualified
                                        WorkspaceText { text: rowItem.time; color: page.theme.onSurfaceVariant; font: page.theme.labelSmall } // qmllint disable unqualified
                                    }
                                    WorkspaceText {
                                        Layout.fillWidth: true
                                        text: rowItem.preview
                                        color: page.theme.onSurfaceVariant // qmllint disable unqualified
                                        font: page.theme.bodySmall // qmllint disable unqualified
                                        maximumLineCount: 1
                                        elide: Text.ElideRight
                                        ToolTip.visible: rowItem.hovered
                                        ToolTip.text: rowItem.preview
                                    }
                                }
                            }
                        }
                    }
                    EmptyState {
                        anchors.fill: parent
                        visible: conversationList.count === 0
                        icon: "search"
                        title: "No conversations found"
                        text: "Try another conversation name."
                    }
                }
            }
            Rectangle { visible: page.wide; Layout.fillHeight: true; implicitWidth: 1; color: page.theme.outlineVariant }
            TeamChatThread {
                Layout.fillWidth: true
                Layout.fillHeight: true
                chat: page.chat
                theme: page.theme
                onOpenDocument: (id) => page.openDocument(id)
                onOpenJob: (id) => page.openJob(id)
                onConversationAction: (action) => page.conversationAction(action)
                onSearchRequested: page.search()
                onLinkJobRequested: page.linkJob()
                onMentionRequested: page.mention()
            }
        }
    }

    Component {
        id: editorDialog
        TeamConversationEditorDialog {}
    }
    Component {
        id: confirmDialog
        WorkspaceDialog {
            id: confirm
            property string message: ""
            WorkspaceText { width: parent.width; text: confirm.message }
            actions: [
                WorkspaceButton { variant: "text"; text: "Cancel"; onClicked: confirm.done(false) },
                WorkspaceButton { objectName: "team-chat-confirm"; variant: "danger"; text: "Delete"; onClicked: confirm.done(true) }
            ]
        }
    }
    Component {
        id: membersDialog
        WorkspaceDialog {
            id: members
            objectName: "team-conversation-members"
            property TeamChatState chat: null
            property string channelId: ""
            readonly property var members: chat ? chat.conversationMembers(channelId) : []
            dialogWidth: 380
            Repeater {
                model: members.members
                delegate: RowLayout {
                    id: memberRow
                    required property var modelData
                    objectName: "team-conversation-member-" + modelData.email
                    width: members.width - 48 // qmllint disable unqualified
                    spacing: 10
                    Avatar { name: memberRow.modelData.name; size: 36 }
                    ColumnLayout {
                        spacing: 0
                        WorkspaceText { text: memberRow.modelData.name }
                        WorkspaceText { text: memberRow.modelData.label; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
                    }
                }
            }
            actions: [ WorkspaceButton { text: "Close"; onClicked: members.done(undefined) } ]
        }
    }
    Component {
        id: searchDialog
        WorkspaceDialog {
            id: searching
            objectName: "team-chat-search-dialog"
            property string query: ""
            title: "Search this conversation"
            dialogWidth: 420
            Component.onCompleted: { searchField.text = query; searchField.forceActiveFocus() }
            WorkspaceTextField {
                id: searchField
                objectName: "team-chat-search-field"
                width: parent.width
                placeholderText: "Message or person"
                onAccepted: searching.done(text.trim())
            }
            actions: [
                WorkspaceButton { variant: "text"; text: "Clear"; onClicked: searching.done("") },
                WorkspaceButton { objectName: "team-chat-search-submit"; text: "Search"; iconName: "search"; onClicked: searching.done(searchField.text.trim()) }
            ]
        }
    }
    Component {
        id: choiceDialog
        WorkspaceDialog {
            id: choosing
            objectName: "team-chat-choice-dialog"
            // The dialog reads its choices from the chat itself: script lists handed through
            // the dialog's opening arrive empty.
            property TeamChatState chat: null
            property string kind: "job"
            readonly property var choices: chat ? (kind === "job" ? chat.jobChoices : chat.mentionChoices) : []
            property string emptyText: ""
            WorkspaceText { width: parent.width; visible: choosing.choices.length === 0; text: choosing.emptyText }
            Repeater {
                model: choosing.choices
                delegate: ItemDelegate {
                    required property var modelData
                    objectName: "team-chat-choice-" + modelData.value
                    width: choosing.width - 48 // qmllint disable unqualified
                    text: modelData.label
                    onClicked: choosing.done(modelData.value) // qmllint disable unqualified
                }
            }
        }
    }
    Component {
        id: sharedFilesDialog
        WorkspaceDialog {
            id: shared
            objectName: "team-chat-shared-files"
            property TeamChatState chat: null
            property string channelId: ""
            // Read again whenever the chat changes, so a sync or a deletion shows while it is open.
            readonly property var content: chat && chat.inspector !== undefined ? chat.sharedFiles(channelId) : ({})
            title: "Shared files"
            dialogWidth: 460
            WorkspaceText {
                width: parent.width
                visible: shared.content.available !== true
                text: "This conversation is no longer available."
            }
            WorkspaceText {
                width: parent.width
                visible: shared.content.available === true && shared.content.files.length === 0
                horizontalAlignment: Text.AlignHCenter
                text: "No shared files yet."
            }
            Repeater {
                model: shared.content.available === true ? shared.content.files : []
                delegate: ItemDelegate {
                    required property var modelData
                    objectName: "team-chat-shared-file-" + modelData.id
                    width: shared.width - 48 // qmllint disable unqualified
                    text: modelData.name + "\n" + modelData.size
                    onClicked: shared.done(modelData.id) // qmllint disable unqualified
                }
            }
            actions: [ WorkspaceButton { text: "Close"; onClicked: shared.done(undefined) } ]
        }
    }
}
