import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The details of the open conversation: its kind, members, linked jobs and shared files, with
// managing the conversation and the Shared files dialog.
Item {
    id: inspector
    objectName: "team-conversation-inspector"
    property TeamChatState chat: null
    property ThemeData theme: Theme
    readonly property var info: chat ? chat.inspector : ({})
    signal closeRequested()
    signal manageRequested()
    signal membersRequested()
    signal sharedFilesRequested()
    signal openDocument(string fileId)
    signal openJob(string jobId)

    Rectangle { anchors.fill: parent; color: inspector.theme.surfaceContainerLow }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            WorkspaceIcon { name: "forum"; color: inspector.theme.primary; implicitWidth: 18; implicitHeight: 18 }
            WorkspaceText { Layout.fillWidth: true; text: "Conversation details"; font: inspector.theme.labelLarge }
            WorkspaceIconButton { iconName: "close"; tooltip: "Close details"; onClicked: inspector.closeRequested() }
        }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: body.implicitHeight
            clip: true
            ColumnLayout {
                id: body
                width: parent.width
                spacing: 10
                RowLayout {
                    WorkspaceIcon {
                        name: inspector.info.isPrivate ? "visibility_off" : "forum"
                        color: inspector.theme.primary
                        implicitWidth: 24
                        implicitHeight: 24
                    }
                    WorkspaceText {
                        objectName: "team-conversation-inspector-name"
                        Layout.fillWidth: true
                        text: inspector.info.name || ""
                        font.pixelSize: 28
                        font.weight: 700
                    }
                }
                WorkspaceText { Layout.fillWidth: true; text: inspector.info.kind || "" }
                WorkspaceText {
                    Layout.fillWidth: true
                    text: inspector.info.description || ""
                    color: inspector.theme.onSurfaceVariant
                }
                WorkspaceDivider { Layout.fillWidth: true }
                WorkspaceText { text: "Members"; font: inspector.theme.labelLarge }
                Flow {
                    Layout.fillWidth: true
                    spacing: 4
                    // The file's ids are in scope in delegates; the linter of Qt 6.4 does not see them.
                    // qmllint disable unqualified
                Repeater {
                        model: inspector.info.members || []
                        delegate: Avatar {
                            required property var modelData
                            name: modelData.name
                            size: 34
                        }
                    }
                    WorkspaceText { visible: text !== ""; text: inspector.info.moreMembers || "" }
                }
                WorkspaceButton {
                    variant: "text"
                    text: inspector.info.memberCountLabel || ""
                    onClicked: inspector.membersRequested()
                }
                WorkspaceText { text: "Linked job"; font: inspector.theme.labelLarge }
                WorkspaceText {
                    visible: (inspector.info.linkedJobs || []).length === 0
                    text: "No linked jobs"
                    color: inspector.theme.onSurfaceVariant
                }
                // The file's ids are in scope in delegates; the linter of Qt 6.4 does not see them.
                // qmllint disable unqualified
                Repeater {
                    model: inspector.info.linkedJobs || []
                    delegate: WorkspaceButton {
                        required property var modelData
                        variant: "text"
                        text: modelData.title
                        onClicked: inspector.openJob(modelData.id)
                    }
                }
                WorkspaceText { text: "Shared files"; font: inspector.theme.labelLarge }
                WorkspaceText {
                    visible: (inspector.info.sharedFiles || []).length === 0
                    text: "No shared files"
                    color: inspector.theme.onSurfaceVariant
                }
                // The file's ids are in scope in delegates; the linter of Qt 6.4 does not see them.
                // qmllint disable unqualified
                Repeater {
                    model: inspector.info.sharedFiles || []
                    delegate: WorkspaceButton {
                        required property var modelData
                        variant: "text"
                        text: modelData.name
                        onClicked: inspector.openDocument(modelData.id)
                    }
                }
                WorkspaceButton {
                    visible: inspector.info.moreFiles === true
                    variant: "text"
                    text: "View all shared files"
                    onClicked: inspector.sharedFilesRequested()
                }
                WorkspaceText { text: "Notifications"; font: inspector.theme.labelLarge }
                WorkspaceText { text: "No conversation-specific setting recorded"; color: inspector.theme.onSurfaceVariant }
                WorkspaceText { text: "Created"; font: inspector.theme.labelLarge }
                WorkspaceText { text: "Not recorded"; color: inspector.theme.onSurfaceVariant }
            }
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: manageButton.implicitHeight
            ToolTip.visible: manageHover.hovered
            ToolTip.text: inspector.info.manageTooltip || ""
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
        RowLayout {
            Layout.fillWidth: true
            // A disabled button takes no hover, so the reason sits on the item around it.
            Item {
                implicitWidth: muteButton.implicitWidth
                implicitHeight: muteButton.implicitHeight
                ToolTip.visible: muteHover.hovered
                ToolTip.text: "Per-conversation notification settings are not exposed by the current service."
                HoverHandler { id: muteHover }
                WorkspaceButton {
                    id: muteButton
                    variant: "outlined"
                    text: "Mute notifications"
                    enabled: false
                }
            }
            WorkspaceButton {
                variant: "outlined"
                text: "View shared files"
                onClicked: inspector.sharedFilesRequested()
            }
        }
        Item {
            implicitWidth: leaveButton.implicitWidth
            implicitHeight: leaveButton.implicitHeight
            ToolTip.visible: leaveHover.hovered
            ToolTip.text: inspector.info.leaveTooltip || ""
            HoverHandler { id: leaveHover }
            WorkspaceButton {
                id: leaveButton
                variant: "text"
                text: "Leave conversation"
                enabled: false
            }
        }
    }
}
