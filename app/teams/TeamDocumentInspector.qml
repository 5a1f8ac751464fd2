import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Qt 6.4's linter sees neither the ids inside delegates and inline components nor the keys of
// the maps the models hand over; the lines that use them say so.

// "Document details" of the selected team file: what it is, where it lies, who added it,
// the jobs it was shared with in chat, where it is stored, and Open, Download, Move and
// Delete. `entry` is TeamDocumentsTabModel.inspector; the actions are signals the tab answers.
Rectangle {
    id: panel
    property ThemeData theme: Theme
    property var entry: ({})
    property string teamId: ""
    property TeamsScreenState screenState: null
    property bool writable: true
    readonly property bool busy: entry.busy === true
    signal closeRequested()
    signal command(string word)
    signal menuRequested(Item anchor)
    signal openJob(string jobId)

    color: theme.surface
    border.width: 1
    border.color: theme.outlineVariant
    radius: 8

    component DetailRow: Row {
        id: detail
        property string icon: ""
        property string label: ""
        default property alias value: valueColumn.data
        spacing: 12
        width: parent ? parent.width : 0
        WorkspaceIcon { name: detail.icon; width: 18; height: 18; color: panel.theme.onSurfaceVariant } // qmllint disable unqualified
        Text {
            width: 96
            textFormat: Text.PlainText
            text: detail.label
            color: panel.theme.onSurface // qmllint disable unqualified
            font.family: panel.theme.bodyMedium.family // qmllint disable unqualified
            font.pixelSize: 14
            font.weight: 500
        }
        Column { id: valueColumn; width: detail.width - 126; spacing: 4 }
    }
    component Muted: Text {
        width: parent ? parent.width : 0
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: panel.theme.onSurfaceVariant // qmllint disable unqualified
        font: panel.theme.bodyMedium // qmllint disable unqualified
    }

    Item {
        id: header
        width: parent.width
        height: 56
        Row {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            WorkspaceIcon { name: "document"; width: 20; height: 20; color: panel.theme.primary }
            Text { textFormat: Text.PlainText; text: "Document details"; color: panel.theme.onSurface; font: panel.theme.titleMedium }
        }
        WorkspaceIconButton {
            objectName: "team-document-inspector-close"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            iconName: "close"
            tooltip: "Close details"
            onClicked: panel.closeRequested()
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: panel.theme.outlineVariant }
    }

    Flickable {
        id: body
        anchors.top: header.bottom
        anchors.bottom: footer.top
        width: parent.width
        contentHeight: bodyColumn.height + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Column {
            id: bodyColumn
            x: 16
            y: 16
            width: body.width - 32
            spacing: 12
            Row {
                width: parent.width
                spacing: 12
                TeamDocumentIcon {
                    size: 44
                    icon: panel.entry.icon !== undefined ? panel.entry.icon : "file"
                    badge: panel.entry.badge !== undefined ? panel.entry.badge : ""
                    badgeColour: panel.entry.badgeColour !== undefined ? panel.entry.badgeColour : ""
                }
                Column {
                    width: parent.width - 44 - 40 - 24
                    TeamTitle {
                        objectName: "team-document-inspector-name"
                        width: parent.width
                        size: 21
                        text: panel.entry.name !== undefined ? panel.entry.name : ""
                    }
                    Muted { text: panel.entry.kindLine !== undefined ? panel.entry.kindLine : "" }
                }
                WorkspaceIconButton {
                    id: menuButton
                    iconName: "menu"
                    tooltip: "File actions"
                    enabled: !panel.busy
                    onClicked: panel.menuRequested(menuButton)
                }
            }
            Muted { objectName: "team-document-sentence"; text: panel.entry.sentence !== undefined ? panel.entry.sentence : "" }
            Muted {
                visible: panel.entry.separateCopy === true
                text: "Opens a separate copy. Changes to that copy do not change the team’s document."
            }
            Muted { visible: panel.entry.protected === true; text: "Protected team file. Owner-only deletion applies." }
            Rectangle { width: parent.width; height: 1; color: panel.theme.outlineVariant }
            DetailRow { icon: "folder"; label: "Location"; Muted { text: panel.entry.location !== undefined ? panel.entry.location : "" } }
            DetailRow {
                icon: "person"
                label: "Owner"
                Row {
                    spacing: 8
                    TeamTabAvatar {
                        visible: panel.entry.ownerEmail !== undefined && panel.entry.ownerEmail !== ""
                        size: 34
                        avatar: visible && panel.screenState ? panel.screenState.memberAvatar(panel.teamId, panel.entry.ownerEmail) : ({})
                    }
                    Text {
                        objectName: "team-document-owner"
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: panel.entry.owner !== undefined ? panel.entry.owner : ""
                        color: panel.theme.onSurfaceVariant
                        font: panel.theme.bodyMedium
                    }
                }
            }
            DetailRow { icon: "calendar"; label: "Modified"; Muted { text: panel.entry.modified !== undefined ? panel.entry.modified : "" } }
            DetailRow {
                icon: "briefcase"
                label: "Linked job"
                Muted { visible: !panel.entry.linkedJobs || panel.entry.linkedJobs.length === 0; text: "No linked job recorded" }
                Repeater {
                    model: panel.entry.linkedJobs ? panel.entry.linkedJobs : []
                    delegate: TeamTabLink {
                        required property var modelData
                        text: modelData.title
                        onClicked: panel.openJob(modelData.id) // qmllint disable unqualified
                    }
                }
            }
            DetailRow {
                icon: "people"
                label: panel.entry.storageLabel !== undefined ? panel.entry.storageLabel : ""
                Muted { objectName: "team-document-storage"; text: panel.entry.storage !== undefined ? panel.entry.storage : "" }
            }
            DetailRow { icon: "restart"; label: "Activity"; Muted { text: panel.entry.activity !== undefined ? panel.entry.activity : "" } }
            ProgressBar { visible: panel.busy; indeterminate: true; width: parent.width; height: 2 }
            Text {
                objectName: "team-document-error"
                visible: text !== ""
                width: parent.width
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: panel.entry.error !== undefined ? panel.entry.error : ""
                color: panel.theme.error
                font: panel.theme.bodyMedium
            }
        }
    }

    Column {
        id: footer
        objectName: "team-document-footer"
        anchors.bottom: parent.bottom
        width: parent.width
        padding: 16
        spacing: 8
        Rectangle { width: footer.width - 32; height: 1; color: panel.theme.outlineVariant }
        Text {
            visible: text !== ""
            width: footer.width - 32
            textFormat: Text.PlainText
            text: panel.screenState ? panel.screenState.errorNotice : ""
            wrapMode: Text.Wrap
            color: panel.theme.error
            font: panel.theme.bodySmall
            Accessible.role: Accessible.AlertMessage
        }
        WorkspaceButton {
            objectName: "team-document-open"
            width: footer.width - 32
            text: panel.busy ? "Loading…" : "Open document"
            iconName: "arrow_forward"
            enabled: !panel.busy
            onClicked: panel.command("open")
        }
        Flow {
            width: footer.width - 32
            spacing: 8
            WorkspaceButton { objectName: "team-document-download"; variant: "text"; text: "Download"; enabled: !panel.busy; onClicked: panel.command("download") }
            WorkspaceButton {
                objectName: "team-document-move"
                visible: panel.entry.canEdit === true
                variant: "text"
                text: "Move"
                enabled: !panel.busy && panel.writable
                onClicked: panel.command("move")
            }
        }
        WorkspaceButton {
            objectName: "team-document-delete"
            visible: panel.entry.canDelete === true
            variant: "danger"
            text: "Delete document"
            enabled: !panel.busy && panel.writable
            onClicked: panel.command("delete")
        }
    }
}
