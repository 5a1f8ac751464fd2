import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// "Document details" of the selected team file in the shared inspector frame: what it is,
// where it lies, who added it, the jobs it was shared with in chat, where it is stored, and
// Open, Download, Move and Delete. `entry` is TeamDocumentsTabModel.inspector; the actions
// are signals the tab answers.
//
// Given: details, teamId, screenState (keeps the body's scroll, gives avatars), writable (the
// team may change now), errorText (the screen's error notice, shown above the actions).
Item {
    id: inspector
    objectName: "team-document-inspector"
    required property TeamDocumentDetails details
    property string teamId: ""
    property TeamsScreenState screenState: null
    property bool writable: true
    property string errorText: ""
    signal closeRequested()
    signal dismissError()
    signal command(string word)
    signal menuRequested(Item anchor)
    signal openJob(string jobId)

    readonly property bool busy: details.busy
    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1

    component Muted: Label {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
        font.pixelSize: 14 * inspector.textScale // qmllint disable unqualified
    }

    TeamInspectorFrame {
        anchors.fill: parent
        icon: "document"
        title: "Document details"
        kind: "document"
        teamId: inspector.teamId
        screenState: inspector.screenState
        errorText: inspector.errorText
        onCloseRequested: inspector.closeRequested()
        onDismissError: inspector.dismissError()

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            TeamDocumentIcon {
                Layout.alignment: Qt.AlignTop
                size: 44
                icon: inspector.details.icon
                badge: inspector.details.badge
                badgeColour: inspector.details.badgeColour
                highContrast: Theme.highContrast
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                TeamTitle {
                    objectName: "team-document-inspector-name"
                    Layout.fillWidth: true
                    size: 21
                    text: inspector.details.name
                }
                Muted { text: inspector.details.kindLine }
            }
            WorkspaceIconButton {
                id: menuButton
                objectName: "team-document-inspector-menu"
                Layout.alignment: Qt.AlignTop
                iconName: "menu"
                tooltip: "File actions"
                enabled: !inspector.busy
                onClicked: inspector.menuRequested(menuButton)
            }
        }
        Muted {
            objectName: "team-document-sentence"
            Layout.topMargin: 12
            text: inspector.details.sentence
        }
        Muted {
            objectName: "team-document-copy-note"
            Layout.topMargin: 8
            visible: inspector.details.separateCopy
            text: "Opens a separate copy. Changes to that copy do not change the team’s document."
        }
        Muted {
            objectName: "team-document-protected-note"
            Layout.topMargin: 8
            visible: inspector.details.locked
            text: "Protected team file. Owner-only deletion applies."
        }
        Rectangle { Layout.fillWidth: true; Layout.topMargin: 14; Layout.preferredHeight: 1; color: Theme.outlineVariant }

        TeamDetailRow {
            Layout.fillWidth: true
            icon: "folder"
            label: "Location"
            text: inspector.details.location
        }
        TeamDetailRow {
            Layout.fillWidth: true
            icon: "person"
            label: "Owner"
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                TeamTabAvatar {
                    visible: inspector.details.ownerEmail !== ""
                    size: 34
                    avatar: visible && inspector.screenState
                            ? inspector.screenState.memberAvatar(inspector.teamId, inspector.details.ownerEmail) : ({})
                }
                Label {
                    objectName: "team-document-owner"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: inspector.details.owner
                    wrapMode: Text.Wrap
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 14 * inspector.textScale
                }
            }
        }
        TeamDetailRow {
            Layout.fillWidth: true
            icon: "calendar"
            label: "Modified"
            text: inspector.details.modified
        }
        TeamDetailRow {
            Layout.fillWidth: true
            icon: "briefcase"
            label: "Linked job"
            text: inspector.details.linkedJobs.count === 0 ? "No linked job recorded" : ""
            Repeater {
                model: inspector.details.linkedJobs
                delegate: TeamPeopleLink {
                    required property string recordId
                    required property string title
                    objectName: "team-document-linked-job-" + recordId
                    Layout.fillWidth: true
                    text: title
                    onClicked: inspector.openJob(recordId) // qmllint disable unqualified
                }
            }
        }
        TeamDetailRow {
            Layout.fillWidth: true
            icon: "people"
            label: inspector.details.storageLabel
            Muted {
                objectName: "team-document-storage"
                text: inspector.details.storage
            }
        }
        TeamDetailRow {
            Layout.fillWidth: true
            icon: "restart"
            label: "Activity"
            text: inspector.details.activity
        }
        ProgressBar {
            objectName: "team-document-progress"
            visible: inspector.busy
            indeterminate: true
            Layout.fillWidth: true
            Layout.preferredHeight: 2
        }
        Label {
            objectName: "team-document-error"
            visible: text !== ""
            Layout.fillWidth: true
            Layout.topMargin: 8
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: inspector.details.error
            color: Theme.error
            font.pixelSize: 14 * inspector.textScale
        }

        actions: [
            TeamDetailActions {
                objectName: "team-document-footer"
                Layout.fillWidth: true
                shownSecondary: 1 + (inspector.details.canEdit ? 1 : 0)
                shownDestructive: inspector.details.canDelete
                primary: [
                    WorkspaceButton {
                        objectName: "team-document-open"
                        Layout.fillWidth: true
                        text: inspector.busy ? "Loading…" : "Open document"
                        iconName: "arrow_forward"
                        enabled: !inspector.busy
                        onClicked: inspector.command("open")
                    }
                ]
                secondary: [
                    WorkspaceButton {
                        objectName: "team-document-download"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        variant: "text"
                        text: "Download"
                        enabled: !inspector.busy
                        onClicked: inspector.command("download")
                    },
                    WorkspaceButton {
                        objectName: "team-document-move"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        visible: inspector.details.canEdit
                        variant: "text"
                        text: "Move"
                        enabled: !inspector.busy && inspector.writable
                        onClicked: inspector.command("move")
                    }
                ]
                destructive: [
                    WorkspaceButton {
                        objectName: "team-document-delete"
                        Layout.fillWidth: true
                        visible: inspector.details.canDelete
                        variant: "danger"
                        text: "Delete document"
                        enabled: !inspector.busy && inspector.writable
                        onClicked: inspector.command("delete")
                    }
                ]
            }
        ]
    }
}
