import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Qt 6.4's linter sees neither the ids inside delegates and inline components nor the keys of
// the maps the models hand over; the lines that use them say so.

// "Job details" of the selected team job: reference and status, instructions, the detail
// rows, the history, and the footer of the actions the user's role and the job's claim allow.
// `job` is TeamJobsTabModel.inspector; the actions are signals the tab answers.
Rectangle {
    id: panel
    property ThemeData theme: Theme
    property var job: ({})
    property string teamId: ""
    property TeamsScreenState screenState: null
    signal closeRequested()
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
            width: 104
            textFormat: Text.PlainText
            text: detail.label
            color: panel.theme.onSurface // qmllint disable unqualified
            font.family: panel.theme.bodyMedium.family // qmllint disable unqualified
            font.pixelSize: 14
            font.weight: 500
        }
        Column { id: valueColumn; width: detail.width - 134; spacing: 4 }
    }

    Item {
        id: header
        width: parent.width
        height: 56
        Row {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            WorkspaceIcon { name: "briefcase"; width: 20; height: 20; color: panel.theme.primary }
            Text {
                textFormat: Text.PlainText
                text: "Job details"
                color: panel.theme.onSurface
                font: panel.theme.titleMedium
            }
        }
        WorkspaceIconButton {
            objectName: "team-job-inspector-close"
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
            spacing: 14
            Text {
                objectName: "team-job-inspector-title"
                width: parent.width
                textFormat: Text.PlainText
                text: panel.job.title !== undefined ? panel.job.title : ""
                wrapMode: Text.Wrap
                color: panel.theme.onSurface
                font.family: panel.theme.titleLarge.family
                font.pixelSize: 24
                font.weight: 600
            }
            Text {
                objectName: "team-job-inspector-line"
                width: parent.width
                textFormat: Text.PlainText
                text: panel.job.line !== undefined ? panel.job.line : ""
                color: panel.theme.onSurfaceVariant
                font: panel.theme.bodyMedium
            }
            Text {
                width: parent.width
                textFormat: Text.PlainText
                text: panel.job.description !== undefined ? panel.job.description : ""
                wrapMode: Text.Wrap
                lineHeight: 1.55
                color: panel.theme.onSurfaceVariant
                font.family: panel.theme.bodyMedium.family
                font.pixelSize: 14
            }
            Rectangle { width: parent.width; height: 1; color: panel.theme.outlineVariant }
            DetailRow {
                icon: "person"
                label: "Assigned to"
                Row {
                    spacing: 8
                    TeamTabAvatar {
                        visible: panel.job.assigneeEmail !== undefined && panel.job.assigneeEmail !== ""
                        size: 34
                        avatar: visible && panel.screenState ? panel.screenState.memberAvatar(panel.teamId, panel.job.assigneeEmail) : ({})
                    }
                    Text {
                        objectName: "team-job-inspector-assignee"
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: panel.job.assignee !== undefined ? panel.job.assignee : ""
                        color: panel.theme.onSurfaceVariant
                        font: panel.theme.bodyMedium
                    }
                }
            }
            DetailRow {
                icon: "calendar"
                label: "Due date"
                Text { textFormat: Text.PlainText; text: panel.job.due !== undefined ? panel.job.due : ""; color: panel.theme.onSurfaceVariant; font: panel.theme.bodyMedium }
            }
            DetailRow {
                icon: "file"
                label: "Attachments"
                Text {
                    visible: !panel.job.attachments || panel.job.attachments.length === 0
                    textFormat: Text.PlainText
                    text: "No attachments"
                    color: panel.theme.onSurfaceVariant
                    font: panel.theme.bodyMedium
                }
                Repeater {
                    model: panel.job.attachments ? panel.job.attachments : []
                    delegate: Row {
                        id: line
                        required property var modelData
                        spacing: 4
                        TeamTabLink { text: line.modelData.name; onClicked: panel.openAttachment(line.modelData.document) } // qmllint disable unqualified
                        Text { textFormat: Text.PlainText; text: "·"; color: panel.theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter } // qmllint disable unqualified
                        TeamTabLink {
                            objectName: "team-job-attachment-action"
                            text: line.modelData.action
                            onClicked: panel.openAttachment(line.modelData.document) // qmllint disable unqualified
                        }
                    }
                }
            }
            DetailRow {
                icon: "event-available"
                label: "Linked schedule"
                Text {
                    visible: !panel.job.sessions || panel.job.sessions.length === 0
                    textFormat: Text.PlainText
                    text: "No linked session"
                    color: panel.theme.onSurfaceVariant
                    font: panel.theme.bodyMedium
                }
                Repeater {
                    model: panel.job.sessions ? panel.job.sessions : []
                    delegate: TeamTabLink {
                        required property var modelData
                        text: modelData.text
                        onClicked: panel.openSession(modelData.id) // qmllint disable unqualified
                    }
                }
            }
            DetailRow {
                icon: "people"
                label: "Visibility"
                Text { textFormat: Text.PlainText; text: panel.job.visibility !== undefined ? panel.job.visibility : ""; color: panel.theme.onSurfaceVariant; font: panel.theme.bodyMedium }
            }
            Column {
                visible: panel.job.history !== undefined && panel.job.history.length > 0
                width: parent.width
                spacing: 8
                property bool expanded: false
                id: historySection
                AbstractButton {
                    objectName: "team-job-history"
                    width: parent.width
                    height: 32
                    onClicked: historySection.expanded = !historySection.expanded
                    contentItem: Row {
                        spacing: 6
                        WorkspaceIcon { name: "expand_more"; width: 18; height: 18; color: panel.theme.onSurfaceVariant; rotation: historySection.expanded ? 180 : 0 }
                        Text { textFormat: Text.PlainText; text: "History"; color: panel.theme.onSurface; font.family: panel.theme.bodyMedium.family; font.pixelSize: 14 }
                    }
                }
                Repeater {
                    model: historySection.expanded && panel.job.history ? panel.job.history : []
                    delegate: Column {
                        required property var modelData
                        width: historySection.width // qmllint disable unqualified
                        Text { width: parent.width; textFormat: Text.PlainText; text: modelData.title; wrapMode: Text.Wrap; color: panel.theme.onSurface; font: panel.theme.bodyMedium } // qmllint disable unqualified
                        Text { width: parent.width; textFormat: Text.PlainText; text: modelData.subtitle; color: panel.theme.onSurfaceVariant; font: panel.theme.bodySmall } // qmllint disable unqualified
                    }
                }
            }
        }
    }

    Column {
        id: footer
        objectName: "team-job-footer"
        anchors.bottom: parent.bottom
        width: parent.width
        padding: 16
        spacing: 8
        Rectangle { width: footer.width - 32; height: 1; color: panel.theme.outlineVariant }
        Text {
            objectName: "team-job-footer-error"
            visible: text !== ""
            width: footer.width - 32
            textFormat: Text.PlainText
            text: panel.screenState ? panel.screenState.errorNotice : ""
            wrapMode: Text.Wrap
            color: panel.theme.error
            font: panel.theme.bodySmall
            Accessible.role: Accessible.AlertMessage
        }
        WorkspaceButton { objectName: "team-job-claim"; visible: panel.job.claim === true; width: footer.width - 32; text: "Claim job"; iconName: "task"; onClicked: panel.claim() }
        WorkspaceButton { objectName: "team-job-complete"; visible: panel.job.complete === true; width: footer.width - 32; text: "Complete work"; iconName: "check"; onClicked: panel.complete() }
        WorkspaceButton { objectName: "team-job-approve"; visible: panel.job.approve === true; width: footer.width - 32; text: "Approve work"; iconName: "check"; onClicked: panel.approve() }
        Flow {
            width: footer.width - 32
            spacing: 8
            WorkspaceButton { objectName: "team-job-request-changes"; visible: panel.job.approve === true; variant: "text"; text: "Request changes"; onClicked: panel.requestChanges() }
            WorkspaceButton { objectName: "team-job-release"; visible: panel.job.release === true; variant: "text"; text: "Release claim"; onClicked: panel.release() }
            WorkspaceButton { objectName: "team-job-force-release"; visible: panel.job.forceRelease === true; variant: "text"; text: "Release claim"; onClicked: panel.forceRelease() }
            WorkspaceButton { objectName: "team-job-edit"; visible: panel.job.edit === true; variant: "text"; text: "Edit job"; onClicked: panel.edit() }
        }
        WorkspaceButton {
            objectName: "team-job-delete"
            visible: panel.job.remove === true
            variant: "danger"
            text: "Delete job"
            onClicked: panel.remove()
        }
    }
}
