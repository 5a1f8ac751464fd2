import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// "Conversation details" in the attached inspector frame: the open conversation's kind, its
// members, the jobs linked and the files shared in its messages, with managing the
// conversation and the Shared files dialog. Everything shown comes from the chat state's
// `inspector` map, so it follows the open team and conversation.
//
// Given: chat (TeamChatState), screenState (optional: member photos and the body's scroll
// position), errorText (the screen's error notice). Signals: the actions the tab runs.
Item {
    id: inspector
    objectName: "team-conversation-inspector"
    property TeamChatState chat: null
    property var screenState: null
    property string errorText: ""
    signal closeRequested()
    signal dismissError()
    signal manageRequested()
    signal membersRequested()
    signal sharedFilesRequested()
    signal openDocument(string fileId)
    signal openJob(string jobId)

    // A plain object: the linter reads the map as a type without these keys.
    readonly property var info: Object.assign({}, chat ? chat.inspector : {})
    readonly property var members: info.members !== undefined ? info.members : []
    readonly property var linkedJobs: info.linkedJobs !== undefined ? info.linkedJobs : []
    readonly property var sharedFiles: info.sharedFiles !== undefined ? info.sharedFiles : []
    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1

    function avatarOf(member) {
        if (screenState && chat && member.email !== undefined && member.email !== "")
            return screenState.memberAvatar(chat.teamId, member.email)
        return { name: member.name, initials: member.initials, source: "" }
    }

    TeamInspectorFrame {
        anchors.fill: parent
        icon: "forum"
        title: "Conversation details"
        kind: "conversation"
        teamId: inspector.chat ? inspector.chat.teamId : ""
        screenState: inspector.screenState
        errorText: inspector.errorText
        onCloseRequested: inspector.closeRequested()
        onDismissError: inspector.dismissError()

        // What the conversation is.
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                WorkspaceIcon {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 8
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    name: inspector.info.isPrivate === true ? "visibility_off" : "forum"
                    color: Theme.primary
                }
                Label {
                    objectName: "team-conversation-inspector-name"
                    Layout.fillWidth: true
                    text: inspector.info.name !== undefined ? inspector.info.name : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.onSurface
                    font.pixelSize: 28 * inspector.textScale
                    font.weight: Font.DemiBold
                }
            }
            Label {
                objectName: "team-conversation-inspector-kind"
                Layout.fillWidth: true
                text: inspector.info.kind !== undefined ? inspector.info.kind : ""
                wrapMode: Text.Wrap
                color: Theme.onSurface
                font.pixelSize: 14 * inspector.textScale
            }
            Label {
                Layout.fillWidth: true
                text: inspector.info.description !== undefined ? inspector.info.description : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
                font.pixelSize: 14 * inspector.textScale
            }
            Item { Layout.preferredHeight: 10 }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.outlineVariant }
        }
        TeamDetailRow {
            objectName: "team-conversation-inspector-members"
            Layout.fillWidth: true
            icon: "people"
            label: "Members"
            divider: true
            Flow {
                Layout.fillWidth: true
                spacing: 4
                Repeater {
                    model: inspector.members
                    delegate: TeamTabAvatar {
                        required property var modelData
                        size: 34
                        avatar: inspector.avatarOf(modelData) // qmllint disable unqualified
                    }
                }
                Label {
                    objectName: "team-conversation-inspector-more-members"
                    visible: text !== ""
                    height: 34
                    verticalAlignment: Text.AlignVCenter
                    text: inspector.info.moreMembers !== undefined ? inspector.info.moreMembers : ""
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 14 * inspector.textScale
                }
            }
            TeamPeopleLink {
                objectName: "team-conversation-inspector-member-count"
                Layout.fillWidth: true
                text: inspector.info.memberCountLabel !== undefined ? inspector.info.memberCountLabel : ""
                onClicked: inspector.membersRequested()
            }
        }
        TeamDetailRow {
            objectName: "team-conversation-inspector-jobs"
            Layout.fillWidth: true
            icon: "document"
            label: "Linked job"
            text: inspector.linkedJobs.length === 0 ? "No linked jobs" : ""
            divider: true
            Repeater {
                model: inspector.linkedJobs
                delegate: TeamPeopleLink {
                    required property var modelData
                    objectName: "team-conversation-inspector-job-" + modelData.id
                    Layout.fillWidth: true
                    text: modelData.title
                    onClicked: inspector.openJob(modelData.id) // qmllint disable unqualified
                }
            }
        }
        TeamDetailRow {
            objectName: "team-conversation-inspector-files"
            Layout.fillWidth: true
            icon: "file"
            label: "Shared files"
            text: inspector.sharedFiles.length === 0 ? "No shared files" : ""
            divider: true
            Repeater {
                model: inspector.sharedFiles
                delegate: TeamPeopleLink {
                    required property var modelData
                    objectName: "team-conversation-inspector-file-" + modelData.id
                    Layout.fillWidth: true
                    text: modelData.name
                    onClicked: inspector.openDocument(modelData.id) // qmllint disable unqualified
                }
            }
            TeamPeopleLink {
                objectName: "team-conversation-inspector-all-files"
                Layout.fillWidth: true
                visible: inspector.info.moreFiles === true
                text: "View all shared files"
                onClicked: inspector.sharedFilesRequested()
            }
        }
        TeamDetailRow {
            Layout.fillWidth: true
            icon: "bell"
            label: "Notifications"
            text: "No conversation-specific setting recorded"
            divider: true
        }
        TeamDetailRow {
            Layout.fillWidth: true
            icon: "calendar"
            label: "Created"
            text: "Not recorded"
        }

        actions: [
            TeamDetailActions {
                Layout.fillWidth: true
                shownSecondary: 2
                shownDestructive: true
                primary: [
                    // A disabled button takes no hover, so the reason sits on the item around it.
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: manageButton.implicitHeight
                        ToolTip.visible: manageHover.hovered
                        ToolTip.text: inspector.info.manageTooltip !== undefined ? inspector.info.manageTooltip : ""
                        HoverHandler { id: manageHover }
                        WorkspaceButton {
                            id: manageButton
                            objectName: "team-conversation-manage"
                            width: parent.width
                            text: "Manage conversation"
                            iconName: "note_edit"
                            enabled: inspector.info.manageEnabled === true
                            onClicked: inspector.manageRequested()
                        }
                    }
                ]
                secondary: [
                    Item {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        implicitHeight: muteButton.implicitHeight
                        ToolTip.visible: muteHover.hovered
                        ToolTip.text: "Per-conversation notification settings are not exposed by the current service."
                        HoverHandler { id: muteHover }
                        WorkspaceButton {
                            id: muteButton
                            width: parent.width
                            variant: "outlined"
                            text: "Mute notifications"
                            enabled: false
                        }
                    },
                    WorkspaceButton {
                        objectName: "team-conversation-view-files"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        variant: "outlined"
                        text: "View shared files"
                        onClicked: inspector.sharedFilesRequested()
                    }
                ]
                destructive: [
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: leaveButton.implicitHeight
                        ToolTip.visible: leaveHover.hovered
                        ToolTip.text: inspector.info.leaveTooltip !== undefined ? inspector.info.leaveTooltip : ""
                        HoverHandler { id: leaveHover }
                        WorkspaceButton {
                            id: leaveButton
                            width: parent.width
                            variant: "text"
                            text: "Leave conversation"
                            enabled: false
                        }
                    }
                ]
            }
        ]
    }
}
