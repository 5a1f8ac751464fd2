import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The file's ids are in scope in its delegates; the linter of Qt 6.4 does not see them.
// qmllint disable unqualified

// "Document details" of the selected team file in the shared inspector frame: what it is,
// where it lies, who added it, the jobs it was shared with in chat, where it is stored, and
// Open, Download, Move and Delete. `entry` is TeamDocumentsTabModel.inspector; the actions
// are signals the tab answers.
//
// Given: entry, teamId, screenState (keeps the body's scroll, gives avatars), writable (the
// team may change now), errorText (the screen's error notice, shown above the actions).
Item {
    id: inspector
    objectName: "team-document-inspector"
    property var entry: ({})
    property string teamId: ""
    property TeamsScreenState screenState: null
    property bool writable: true
    property string errorText: ""
    signal closeRequested()
    signal dismissError()
    signal command(string word)
    signal menuRequested(Item anchor)
    signal openJob(string jobId)

    // A plain object: the linter reads the map as a type without these keys.
    readonly property var info: Object.assign({}, entry)
    readonly property bool busy: info.busy === true
    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1
    readonly property var linkedJobs: info.linkedJobs !== undefined ? info.linkedJobs : []

    component Muted: Label {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
        font.pixelSize: 14 * inspector.textScale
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
                icon: inspector.info.icon !== undefined ? inspector.info.icon : "file"
                badge: inspector.info.badge !== undefined ? inspector.info.badge : ""
                badgeColour: inspector.info.badgeColour !== undefined ? inspector.info.badgeColour : ""
                highContrast: Theme.highContrast
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                TeamTitle {
                    objectName: "team-document-inspector-name"
                    Layout.fillWidth: true
                    size: 21
                    text: inspector.info.name !== undefined ? inspector.info.name : ""
                }
                Muted { text: inspector.info.kindLine !== undefined ? inspector.info.kindLine : "" }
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
            text: inspector.info.sentence !== undefined ? inspector.info.sentence : ""
        }
        Muted {
            objectName: "team-document-copy-note"
            Layout.topMargin: 8
            visible: inspector.info.separateCopy === true
            text: "Opens a separate copy. Changes to that copy do not change the team’s document."
        }
        Muted {
            objectName: "team-document-protected-note"
            Layout.topMargin: 8
            visible: inspector.info.protected === true
            text: "Protected team file. Owner-only deletion applies."
        }
        Rectangle { Layout.fillWidth: true; Layout.topMargin: 14; Layout.preferredHeight: 1; color: Theme.outlineVariant }

        TeamDetailRow {
            Layout.fillWidth: true
            icon: "folder"
            label: "Location"
            text: inspector.info.location !== undefined ? inspector.info.location : ""
        }
        TeamDetailRow {
            Layout.fillWidth: true
            icon: "person"
            label: "Owner"
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                TeamTabAvatar {
                    visible: inspector.info.ownerEmail !== undefined && inspector.info.ownerEmail !== ""
                    size: 34
                    avatar: visible && inspector.screenState
                            ? inspector.screenState.memberAvatar(inspector.teamId, inspector.info.ownerEmail) : ({})
                }
                Label {
                    objectName: "team-document-owner"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: inspector.info.owner !== undefined ? inspector.info.owner : ""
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
            text: inspector.info.modified !== undefined ? inspector.info.modified : ""
        }
        TeamDetailRow {
            Layout.fillWidth: true
            icon: "briefcase"
            label: "Linked job"
            text: inspector.linkedJobs.length === 0 ? "No linked job recorded" : ""
            Repeater {
                model: inspector.linkedJobs
                delegate: TeamPeopleLink {
                    required property var modelData
                    objectName: "team-document-linked-job-" + modelData.id
                    Layout.fillWidth: true
                    text: modelData.title
                    onClicked: inspector.openJob(modelData.id)
                }
            }
        }
        TeamDetailRow {
            Layout.fillWidth: true
            icon: "people"
            label: inspector.info.storageLabel !== undefined ? inspector.info.storageLabel : ""
            Muted {
                objectName: "team-document-storage"
                text: inspector.info.storage !== undefined ? inspector.info.storage : ""
            }
        }
        TeamDetailRow {
            Layout.fillWidth: true
            icon: "restart"
            label: "Activity"
            text: inspector.info.activity !== undefined ? inspector.info.activity : ""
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
            text: inspector.info.error !== undefined ? inspector.info.error : ""
            color: Theme.error
            font.pixelSize: 14 * inspector.textScale
        }

        actions: [
            TeamDetailActions {
                objectName: "team-document-footer"
                Layout.fillWidth: true
                shownSecondary: 1 + (inspector.info.canEdit === true ? 1 : 0)
                shownDestructive: inspector.info.canDelete === true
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
                        visible: inspector.info.canEdit === true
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
                        visible: inspector.info.canDelete === true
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
