import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// Qt 6.4's linter sees neither the ids inside delegates and inline components nor the keys of
// the maps the models hand over; the lines that use them say so.

// The details card of a team session: date and times, type and duration, description, the
// detail rows, and for managers Edit, Duplicate and Delete. `details` is
// TeamScheduleTabModel.details(id). With `attached` it fills a side panel with its own
// header; without, it is one block for a dialog to scroll.
Rectangle {
    id: card
    property ThemeData theme: Theme
    property var details: ({})
    property string teamId: ""
    property TeamsScreenState screenState: null
    property bool attached: false
    property bool showEditAction: true
    readonly property bool actionsShown: showEditAction && details.canManage === true
    signal closeRequested()
    signal editSession()
    signal duplicateSession()
    signal deleteSession()
    signal openJob(string jobId)

    objectName: "team-schedule-agenda-card-" + (details.id !== undefined ? details.id : "")
    color: TeamTabKit.teamSurface(theme.dark, theme.surface)
    implicitHeight: attached ? 0 : rows.height + (actionsShown ? actionBlock.height + 16 : 0)
    Behavior on color { ColorAnimation { duration: WorkspaceMotion.duration(200, Theme.disableAnimations) } }

    component Detail: Row {
        id: detail
        property string icon: ""
        property string label: ""
        default property alias value: valueColumn.data
        spacing: 10
        width: parent ? parent.width : 0
        WorkspaceIcon { name: detail.icon; width: 19; height: 19; color: card.theme.onSurfaceVariant } // qmllint disable unqualified
        Text {
            width: 108
            textFormat: Text.PlainText
            text: detail.label
            color: card.theme.onSurface // qmllint disable unqualified
            font.family: card.theme.bodyMedium.family // qmllint disable unqualified
            font.pixelSize: Math.round(14 * Theme.textScale)
            font.weight: 500
        }
        Column { id: valueColumn; width: detail.width - 137; spacing: 6 }
    }
    component Muted: Text {
        width: parent ? parent.width : 0
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: card.theme.onSurfaceVariant // qmllint disable unqualified
        font.family: card.theme.bodyMedium.family // qmllint disable unqualified
        font.pixelSize: Math.round(14 * Theme.textScale)
    }

    Item {
        id: header
        visible: card.attached
        width: parent.width
        height: visible ? 58 : 0
        Row {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            WorkspaceIcon { name: "calendar"; width: 20; height: 20; color: card.theme.primary }
            Text { textFormat: Text.PlainText; text: "Session details"; color: card.theme.onSurface; font: card.theme.titleMedium }
        }
        WorkspaceIconButton {
            objectName: "team-schedule-close-details"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            iconName: "close"
            tooltip: "Close session details"
            onClicked: card.closeRequested()
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: card.theme.outlineVariant }
    }

    Flickable {
        id: scroller
        y: header.height
        width: parent.width
        height: card.attached ? parent.height - header.height - (card.actionsShown ? actionBlock.height + 16 : 0) : rows.height
        contentHeight: rows.height
        interactive: card.attached
        clip: card.attached
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: rows
            x: card.attached ? 16 : 0
            width: scroller.width - (card.attached ? 32 : 0)
            topPadding: card.attached ? 16 : 0
            spacing: 14
            Text {
                objectName: "team-session-title"
                width: parent.width
                textFormat: Text.PlainText
                text: card.details.title !== undefined ? card.details.title : ""
                wrapMode: Text.Wrap
                color: card.theme.onSurface
                font.family: card.theme.titleLarge.family
                font.pixelSize: Math.round(23 * Theme.textScale)
                font.weight: 600
            }
            Muted { objectName: "team-session-date-line"; text: card.details.dateLine !== undefined ? card.details.dateLine : "" }
            Muted { text: card.details.typeLine !== undefined ? card.details.typeLine : "" }
            Text {
                visible: text !== ""
                width: parent.width
                textFormat: Text.PlainText
                text: card.details.description !== undefined ? card.details.description : ""
                wrapMode: Text.Wrap
                lineHeight: 1.45
                color: card.theme.onSurface
                font.family: card.theme.bodyMedium.family
                font.pixelSize: Math.round(15 * Theme.textScale)
            }
            Rectangle { width: parent.width; height: 1; color: card.theme.outlineVariant }
            Detail { icon: "calendar"; label: "When"; Muted { text: card.details.when !== undefined ? card.details.when : "" } }
            Detail { icon: "place"; label: "Location"; Muted { text: card.details.location !== undefined ? card.details.location : "" } }
            Detail { icon: "groups"; label: "Team"; Muted { text: card.details.team !== undefined ? card.details.team : "" } }
            Detail { icon: "visibility"; label: "Visibility"; Muted { text: "Shared with this team" } }
            Detail {
                icon: "people"
                label: "With"
                Muted { visible: !card.details.attendees || card.details.attendees.length === 0; text: "No attendees selected" }
                Repeater {
                    model: card.details.attendees ? card.details.attendees : []
                    delegate: Row {
                        id: attendee
                        required property var modelData
                        spacing: 8
                        TeamTabAvatar {
                            size: 30
                            avatar: card.screenState ? card.screenState.memberAvatar(card.teamId, attendee.modelData.email) : ({}) // qmllint disable unqualified
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: attendee.modelData.name
                            color: card.theme.onSurface // qmllint disable unqualified
                            font: card.theme.bodyMedium // qmllint disable unqualified
                        }
                    }
                }
            }
            Detail { icon: "inbox"; label: "Calendar\nrecipients"; Muted { objectName: "team-session-recipients"; text: card.details.recipients !== undefined ? card.details.recipients : "" } }
            Detail {
                icon: "briefcase"
                label: "Linked job"
                Muted { visible: !card.details.jobId; text: "No linked job" }
                TeamTabLink {
                    objectName: "team-session-linked-job"
                    visible: card.details.jobId ? true : false
                    text: card.details.jobTitle !== undefined ? card.details.jobTitle : ""
                    onClicked: card.openJob(card.details.jobId)
                }
            }
            Detail {
                icon: "file"
                label: "Attachments"
                Muted { visible: !card.details.attachments || card.details.attachments.length === 0; text: "No attachments" }
                Repeater {
                    model: card.details.attachments ? card.details.attachments : []
                    delegate: Text {
                        required property string modelData
                        textFormat: Text.PlainText
                        text: modelData
                        color: card.theme.primary // qmllint disable unqualified
                        font.underline: true
                        font.pixelSize: Math.round(14 * Theme.textScale)
                    }
                }
            }
            Detail { icon: "note_edit"; label: "Notes"; Muted { text: card.details.notes !== undefined ? card.details.notes : "" } }
        }
    }

    Column {
        id: actionBlock
        visible: card.actionsShown
        anchors.bottom: parent.bottom
        anchors.bottomMargin: card.attached ? 16 : 0
        x: card.attached ? 16 : 0
        width: parent.width - (card.attached ? 32 : 0)
        spacing: 8
        Rectangle { visible: card.attached; width: parent.width; height: 1; color: card.theme.outlineVariant }
        WorkspaceButton {
            objectName: "team-schedule-edit-session"
            width: parent.width
            text: "Edit session"
            iconName: "note_edit"
            onClicked: card.editSession()
        }
        Row {
            width: parent.width
            spacing: 8
            WorkspaceButton {
                objectName: "team-schedule-duplicate-session"
                width: (parent.width - 8) / 2
                variant: "text"
                text: "Duplicate session"
                onClicked: card.duplicateSession()
            }
            WorkspaceButton {
                objectName: "team-schedule-delete-session"
                width: (parent.width - 8) / 2
                variant: "text"
                text: "Delete session"
                onClicked: card.deleteSession()
            }
        }
    }
}
