import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// "Job details" of the selected team job in the shared inspector frame: reference and
// status, instructions, the detail rows, the history, and the footer of the actions the
// user's role and the job's claim allow. `job` is TeamJobsTabModel.inspector; the actions are
// signals the tab answers.
//
// Given: job, teamId, screenState (keeps the body's scroll, gives avatars), errorText (the
// screen's error notice, shown above the actions).
Item {
    id: inspector
    objectName: "team-job-inspector"
    property var job: ({})
    property string teamId: ""
    property TeamsScreenState screenState: null
    property string errorText: ""
    signal closeRequested()
    signal dismissError()
    signal claim()
    signal complete()
    signal approve()
    signal requestChanges()
    signal release()
    signal forceRelease()
    signal edit()
    signal remove()
    signal openAttachment(bool document)
    signal openSession(string sessionId)

    // A plain object: the linter reads the map as a type without these keys.
    readonly property var info: Object.assign({}, job)
    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1
    readonly property var attachments: info.attachments !== undefined ? info.attachments : []
    readonly property var sessions: info.sessions !== undefined ? info.sessions : []
    readonly property var history: info.history !== undefined ? info.history : []

    TeamInspectorFrame {
        anchors.fill: parent
        icon: "briefcase"
        title: "Job details"
        kind: "job"
        teamId: inspector.teamId
        screenState: inspector.screenState
        errorText: inspector.errorText
        onCloseRequested: inspector.closeRequested()
        onDismissError: inspector.dismissError()

        Label {
            objectName: "team-job-inspector-title"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: inspector.info.title !== undefined ? inspector.info.title : ""
            wrapMode: Text.Wrap
            color: Theme.onSurface
            font.family: Theme.titleLarge.family
            font.pixelSize: 24 * inspector.textScale
            font.weight: Font.DemiBold
        }
        Label {
            objectName: "team-job-inspector-line"
            Layout.fillWidth: true
            Layout.topMargin: 4
            textFormat: Text.PlainText
            text: inspector.info.line !== undefined ? inspector.info.line : ""
            wrapMode: Text.Wrap
            color: Theme.onSurfaceVariant
            font.pixelSize: 14 * inspector.textScale
        }
        Label {
            objectName: "team-job-inspector-description"
            Layout.fillWidth: true
            Layout.topMargin: 14
            textFormat: Text.PlainText
            text: inspector.info.description !== undefined ? inspector.info.description : ""
            wrapMode: Text.Wrap
            lineHeight: 1.55
            color: Theme.onSurfaceVariant
            font.pixelSize: 14 * inspector.textScale
        }
        Rectangle { Layout.fillWidth: true; Layout.topMargin: 14; Layout.preferredHeight: 1; color: Theme.outlineVariant }

        TeamDetailRow {
            Layout.fillWidth: true
            icon: "person"
            label: "Assigned to"
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                TeamTabAvatar {
                    visible: inspector.info.assigneeEmail !== undefined && inspector.info.assigneeEmail !== ""
                    size: 34
                    avatar: visible && inspector.screenState
                            ? inspector.screenState.memberAvatar(inspector.teamId, inspector.info.assigneeEmail) : ({})
                }
                Label {
                    objectName: "team-job-inspector-assignee"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: inspector.info.assignee !== undefined ? inspector.info.assignee : ""
                    wrapMode: Text.Wrap
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 14 * inspector.textScale
                }
            }
        }
        TeamDetailRow {
            Layout.fillWidth: true
            icon: "calendar"
            label: "Due date"
            text: inspector.info.due !== undefined ? inspector.info.due : ""
        }
        TeamDetailRow {
            Layout.fillWidth: true
            icon: "file"
            label: "Attachments"
            text: inspector.attachments.length === 0 ? "No attachments" : ""
            Repeater {
                model: inspector.attachments
                delegate: Flow {
                    id: line
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 4
                    TeamTabLink { text: line.modelData.name; onClicked: inspector.openAttachment(line.modelData.document) } // qmllint disable unqualified
                    Label { text: "·"; topPadding: 3; color: Theme.onSurfaceVariant; font.pixelSize: Math.round(14 * Theme.textScale) }
                    TeamTabLink {
                        objectName: "team-job-attachment-action"
                        text: line.modelData.action
                        onClicked: inspector.openAttachment(line.modelData.document) // qmllint disable unqualified
                    }
                }
            }
        }
        TeamDetailRow {
            Layout.fillWidth: true
            icon: "event-available"
            label: "Linked schedule"
            text: inspector.sessions.length === 0 ? "No linked session" : ""
            Repeater {
                model: inspector.sessions
                delegate: TeamPeopleLink {
                    required property var modelData
                    objectName: "team-job-session-" + modelData.id
                    Layout.fillWidth: true
                    text: modelData.text
                    onClicked: inspector.openSession(modelData.id) // qmllint disable unqualified
                }
            }
        }
        TeamDetailRow {
            Layout.fillWidth: true
            icon: "people"
            label: "Visibility"
            text: inspector.info.visibility !== undefined ? inspector.info.visibility : ""
        }

        // The newest 20 entries, shown on request.
        ColumnLayout {
            id: historySection
            objectName: "team-job-history-section"
            property bool expanded: false
            visible: inspector.history.length > 0
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 8
            AbstractButton {
                objectName: "team-job-history"
                Layout.fillWidth: true
                implicitHeight: 32
                Accessible.name: "History"
                Accessible.role: Accessible.Button
                onClicked: historySection.expanded = !historySection.expanded
                contentItem: RowLayout {
                    spacing: 6
                    WorkspaceIcon {
                        name: "expand_more"
                        Layout.preferredWidth: 18
                        Layout.preferredHeight: 18
                        color: Theme.onSurfaceVariant
                        rotation: historySection.expanded ? 180 : 0
                    }
                    Label { Layout.fillWidth: true; text: "History"; color: Theme.onSurface; font.pixelSize: 14 * inspector.textScale }
                }
            }
            Repeater {
                model: historySection.expanded ? inspector.history : []
                delegate: ColumnLayout {
                    id: entry
                    required property var modelData
                    objectName: "team-job-history-entry"
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: entry.modelData.title
                        wrapMode: Text.Wrap
                        color: Theme.onSurface
                        font.pixelSize: 14 * inspector.textScale // qmllint disable unqualified
                    }
                    Label {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: entry.modelData.subtitle
                        wrapMode: Text.Wrap
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12 * inspector.textScale // qmllint disable unqualified
                    }
                }
            }
        }

        actions: [
            TeamDetailActions {
                objectName: "team-job-footer"
                Layout.fillWidth: true
                shownSecondary: (inspector.info.approve === true ? 1 : 0) + (inspector.info.release === true ? 1 : 0)
                                + (inspector.info.forceRelease === true ? 1 : 0) + (inspector.info.edit === true ? 1 : 0)
                shownDestructive: inspector.info.remove === true
                primary: [
                    WorkspaceButton {
                        objectName: "team-job-claim"
                        Layout.fillWidth: true
                        visible: inspector.info.claim === true
                        text: "Claim job"
                        iconName: "task"
                        onClicked: inspector.claim()
                    },
                    WorkspaceButton {
                        objectName: "team-job-complete"
                        Layout.fillWidth: true
                        visible: inspector.info.complete === true
                        text: "Complete work"
                        iconName: "check"
                        onClicked: inspector.complete()
                    },
                    WorkspaceButton {
                        objectName: "team-job-approve"
                        Layout.fillWidth: true
                        visible: inspector.info.approve === true
                        text: "Approve work"
                        iconName: "check"
                        onClicked: inspector.approve()
                    }
                ]
                secondary: [
                    WorkspaceButton {
                        objectName: "team-job-request-changes"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        visible: inspector.info.approve === true
                        variant: "text"
                        text: "Request changes"
                        onClicked: inspector.requestChanges()
                    },
                    WorkspaceButton {
                        objectName: "team-job-release"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        visible: inspector.info.release === true
                        variant: "text"
                        text: "Release claim"
                        onClicked: inspector.release()
                    },
                    WorkspaceButton {
                        objectName: "team-job-force-release"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        visible: inspector.info.forceRelease === true
                        variant: "text"
                        text: "Release claim"
                        onClicked: inspector.forceRelease()
                    },
                    WorkspaceButton {
                        objectName: "team-job-edit"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        visible: inspector.info.edit === true
                        variant: "text"
                        text: "Edit job"
                        onClicked: inspector.edit()
                    }
                ]
                destructive: [
                    WorkspaceButton {
                        objectName: "team-job-delete"
                        Layout.fillWidth: true
                        visible: inspector.info.remove === true
                        variant: "danger"
                        text: "Delete job"
                        onClicked: inspector.remove()
                    }
                ]
            }
        ]
    }
}
