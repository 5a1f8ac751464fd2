import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The column beside a contact's profile: availability (from the contact's status only), the
// latest message, the shared teams and the contact actions.
SmoothScroll {
    id: aside
    objectName: "contactAside"
    property var profile: ({})
    property ThemeData theme: Theme
    readonly property var info: profile.aside || ({})
    readonly property bool connected: profile.connected === true
    signal conversationRequested()
    signal viewAllTeams()
    signal editRequested()
    signal removeRequested()
    signal invitationCodeRequested()

    contentHeight: column.implicitHeight + 40
    Column {
        id: column
        x: 20
        y: 20
        width: aside.width - 40
        spacing: 12
        ContactSectionTitle { text: "Availability" }
        Row {
            spacing: 10
            WorkspaceIcon { name: "calendar"; color: aside.theme.primary; width: 20; height: 20 }
            Column {
                Text {
                    objectName: "contactAvailability"
                    textFormat: Text.PlainText
                    text: aside.info.availability || ""
                    color: aside.theme.onSurface
                    font.family: aside.theme.bodyMedium.family
                    font.pixelSize: aside.theme.bodyMedium.pixelSize
                    font.weight: Font.Bold
                }
                Text {
                    objectName: "contactAvailabilityDetail"
                    textFormat: Text.PlainText
                    text: aside.info.availabilityDetail || ""
                    color: aside.theme.onSurfaceVariant
                    font: aside.theme.bodySmall
                }
            }
        }
        WorkspaceDivider { width: column.width }
        ContactSectionTitle { text: "Recent conversation" }
        ContactNothing {
            objectName: "contactNoMessages"
            visible: aside.info.hasMessage !== true
            width: column.width
            title: "No messages yet"
        }
        RowLayout {
            visible: aside.info.hasMessage === true
            width: column.width
            spacing: 10
            Rectangle {
                width: 42; height: 42; radius: 9
                Layout.alignment: Qt.AlignTop
                color: Qt.rgba(aside.theme.primary.r, aside.theme.primary.g, aside.theme.primary.b, 0.12)
                WorkspaceIcon { anchors.centerIn: parent; name: "forum"; color: aside.theme.primary; width: 20; height: 20 }
            }
            Column {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "contactConversationTitle"
                    width: parent.width
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: aside.info.conversationTitle || ""
                    color: aside.theme.onSurface
                    font.family: aside.theme.bodyMedium.family
                    font.pixelSize: aside.theme.bodyMedium.pixelSize
                    font.weight: Font.Bold
                }
                Text {
                    width: parent.width
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    text: aside.info.lastBody || ""
                    color: aside.theme.onSurfaceVariant
                    font: aside.theme.bodySmall
                }
                Text {
                    textFormat: Text.PlainText
                    text: aside.info.lastDate || ""
                    color: aside.theme.onSurfaceVariant
                    font: aside.theme.labelSmall
                }
            }
        }
        WorkspaceButton {
            objectName: "contactViewConversations"
            variant: "text"
            text: "View all conversations ›"
            enabled: aside.connected
            onClicked: aside.conversationRequested()
        }
        WorkspaceDivider { width: column.width }
        ContactSectionTitle { text: "Shared teams" }
        Repeater {
            model: aside.info.teams || []
            delegate: Row {
                id: teamRow
                required property string modelData
                spacing: 10
                WorkspaceIcon { name: "groups"; color: aside.theme.onSurfaceVariant; width: 18; height: 18 } // qmllint disable unqualified
                Text { textFormat: Text.PlainText; text: teamRow.modelData; color: aside.theme.onSurface; font: aside.theme.bodyMedium } // qmllint disable unqualified
            }
        }
        Text {
            visible: (aside.info.teams || []).length === 0
            textFormat: Text.PlainText
            text: "None"
            color: aside.theme.onSurfaceVariant
            font: aside.theme.bodyMedium
        }
        WorkspaceButton {
            objectName: "contactViewAllTeams"
            visible: (aside.info.teams || []).length > 0
            variant: "text"
            text: "View all teams"
            onClicked: aside.viewAllTeams()
        }
        WorkspaceDivider { width: column.width }
        ContactSectionTitle { text: "Contact actions" }
        Column {
            width: column.width
            spacing: 6
            ContactActionRow {
                objectName: "contactEdit"
                width: parent.width
                icon: "note_edit"
                label: "Edit details"
                onTapped: aside.editRequested()
            }
            ContactActionRow {
                objectName: "contactRemove"
                width: parent.width
                icon: "close"
                label: "Remove contact"
                onTapped: aside.removeRequested()
            }
            ContactActionRow {
                objectName: "contactMoreOptions"
                width: parent.width
                icon: "menu"
                label: "More options"
                onTapped: aside.invitationCodeRequested()
            }
        }
    }
}
