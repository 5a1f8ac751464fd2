import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The People tab's inspector: "Member details" for the selected member, or the "Manage
// access" editor while it is open for that member. Everything shown comes from the People
// state's `inspector` and `editor` maps.
//
// Given: people (TeamPeopleState), errorText (the screen's error notice), screenState
// (optional, keeps the scroll position). Signals: the actions the page runs.
Item {
    id: inspector
    objectName: "team-member-inspector"
    property TeamPeopleState people: null
    property string errorText: ""
    property var screenState: null
    signal closeRequested()
    signal dismissError()
    signal openJob(string jobId)
    signal openSession(string sessionId)
    signal messageMember(string email)
    signal removeMember(string email)

    // Plain objects: the linter reads the maps as types without these keys.
    readonly property var info: Object.assign({}, people ? people.inspector : {})
    readonly property var editor: Object.assign({}, people ? people.editor : {})
    readonly property bool editing: info.editing === true
    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1

    TeamInspectorFrame {
        anchors.fill: parent
        visible: !inspector.editing
        icon: "person"
        title: "Member details"
        kind: "member"
        teamId: inspector.people ? inspector.people.teamId : ""
        screenState: inspector.screenState
        errorText: inspector.errorText
        onCloseRequested: inspector.closeRequested()
        onDismissError: inspector.dismissError()

        // Who the member is.
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            TeamTabAvatar {
                objectName: "member-inspector-avatar"
                size: 70
                avatar: inspector.screenState && inspector.info.email !== undefined
                        ? inspector.screenState.memberAvatar(inspector.people.teamId, inspector.info.email) : ({})
            }
            Label {
                objectName: "member-inspector-name"
                Layout.fillWidth: true
                text: inspector.info.displayName !== undefined ? inspector.info.displayName : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.onSurface
                font.pixelSize: 24 * inspector.textScale
                font.weight: Font.DemiBold
            }
            Label {
                Layout.fillWidth: true
                text: inspector.info.emailLabel !== undefined ? inspector.info.emailLabel : ""
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                color: Theme.onSurfaceVariant
                font.pixelSize: 14 * inspector.textScale
            }
            Row {
                spacing: 8
                TeamPeopleChip { text: inspector.info.roleLabel !== undefined ? inspector.info.roleLabel : "" }
                TeamPeopleChip {
                    objectName: "member-inspector-status"
                    text: inspector.info.statusLabel !== undefined ? inspector.info.statusLabel : ""
                    dot: true
                }
            }
            Item { Layout.preferredHeight: 10 }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.outlineVariant }
        }
        TeamDetailRow {
            Layout.fillWidth: true
            icon: "person"
            label: "Role"
            text: inspector.info.roleLabel !== undefined ? inspector.info.roleLabel : ""
            divider: true
        }
        TeamDetailRow {
            Layout.fillWidth: true
            icon: "calendar"
            label: "Joined"
            text: "Not recorded"
            divider: true
        }
        TeamDetailRow {
            Layout.fillWidth: true
            icon: "briefcase"
            label: "Assigned jobs"
            text: inspector.info.assignedJobs !== undefined && inspector.info.assignedJobs.length > 0 ? "" : "No assigned jobs"
            divider: true
            Repeater {
                model: inspector.info.assignedJobs !== undefined ? inspector.info.assignedJobs : []
                delegate: TeamPeopleLink {
                    required property var modelData
                    Layout.fillWidth: true
                    text: modelData.title
                    onClicked: inspector.openJob(modelData.id) // qmllint disable unqualified
                }
            }
        }
        TeamDetailRow {
            Layout.fillWidth: true
            icon: "event-available"
            label: "Upcoming session"
            text: inspector.info.sessionLabel !== undefined && inspector.info.sessionLabel !== "" ? "" : "No upcoming session"
            divider: true
            TeamPeopleLink {
                Layout.fillWidth: true
                visible: inspector.info.sessionLabel !== undefined && inspector.info.sessionLabel !== ""
                text: inspector.info.sessionLabel !== undefined ? inspector.info.sessionLabel : ""
                onClicked: inspector.openSession(inspector.info.sessionId)
            }
        }
        TeamDetailRow {
            objectName: "member-inspector-permissions"
            Layout.fillWidth: true
            icon: "verified"
            label: "Permissions"
            text: inspector.info.owner === true ? inspector.info.ownerNote : ""
            divider: true
            Repeater {
                model: inspector.info.owner === true || inspector.info.rights === undefined ? [] : inspector.info.rights
                delegate: RowLayout {
                    id: right
                    required property var modelData
                    objectName: "member-right-" + modelData.label
                    Layout.fillWidth: true
                    spacing: 8
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.label + (modelData.on ? ", allowed" : ", not allowed")
                    Label {
                        Layout.preferredWidth: 17
                        text: right.modelData.on ? "\u2713" : "\u2013"
                        horizontalAlignment: Text.AlignHCenter
                        color: right.modelData.on ? Theme.primary : Theme.onSurfaceVariant
                        font.pixelSize: Math.round(17 * Theme.textScale)
                        font.bold: true
                    }
                    Label {
                        Layout.fillWidth: true
                        text: right.modelData.label
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 14 * inspector.textScale // qmllint disable unqualified
                    }
                }
            }
        }
        TeamDetailRow {
            Layout.fillWidth: true
            icon: "bell"
            label: "Notifications"
            text: "No member notification preference recorded"
        }

        actions: [
            TeamDetailActions {
                Layout.fillWidth: true
                shownSecondary: (inspector.info.canMessage === true ? 1 : 0) + (inspector.info.canChangeRole === true ? 1 : 0)
                                + (inspector.info.canResend === true ? 1 : 0)
                shownDestructive: inspector.info.canRemove === true
                primary: [
                    WorkspaceButton {
                        objectName: "member-manage-access"
                        Layout.fillWidth: true
                        visible: inspector.info.canManageAccess === true
                        enabled: inspector.people !== null && !inspector.people.savingMemberAccess
                        text: "Manage access"
                        iconName: "note_edit"
                        onClicked: inspector.people.manageAccess(inspector.info.email)
                    }
                ]
                secondary: [
                    WorkspaceButton {
                        objectName: "member-message"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        visible: inspector.info.canMessage === true
                        enabled: inspector.info.messageEnabled === true
                        variant: "outlined"
                        text: "Message member"
                        ToolTip.visible: hovered
                        ToolTip.text: inspector.info.messageTooltip !== undefined ? inspector.info.messageTooltip : ""
                        onClicked: inspector.messageMember(inspector.info.email)
                    },
                    WorkspaceButton {
                        objectName: "member-change-role"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        visible: inspector.info.canChangeRole === true
                        variant: "outlined"
                        text: "Change role"
                        onClicked: inspector.people.changeRole(inspector.info.email)
                    },
                    WorkspaceButton {
                        objectName: "member-resend"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        visible: inspector.info.canResend === true
                        variant: "outlined"
                        text: "Resend invitation"
                        onClicked: inspector.people.resendInvitation(inspector.info.email)
                    }
                ]
                destructive: [
                    WorkspaceButton {
                        objectName: "member-remove"
                        Layout.fillWidth: true
                        visible: inspector.info.canRemove === true
                        variant: "danger"
                        text: "Remove from team"
                        onClicked: inspector.removeMember(inspector.info.email)
                    }
                ]
            }
        ]
    }

    TeamMemberAccessEditor {
        anchors.fill: parent
        visible: inspector.editing
        people: inspector.people
        errorText: inspector.errorText
        screenState: inspector.screenState
        onDismissError: inspector.dismissError()
    }
}
