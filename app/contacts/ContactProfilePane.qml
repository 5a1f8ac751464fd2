import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The selected contact's profile: header, the four tabs and, on wide windows, the aside.
// Everything shown is the screen state's `profile`; the pane only reads it.
Item {
    id: pane
    objectName: "contactProfile"
    required property ContactsScreenState page
    property bool asideShown: false
    property bool reduceMotion: false
    property ThemeData theme: Theme
    readonly property var profile: page.profile
    readonly property bool connected: profile.connected === true

    signal messageRequested(string contactId)
    signal sendJobRequested(string contactId)
    signal editRequested(string contactId, string name)
    signal removeRequested(string contactId, string name)
    signal invitationCodeRequested(string contactId)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        // ---- Header ----
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 24
            Layout.bottomMargin: 16
            spacing: 16
            ContactPersonAvatar { size: 66 }
            Column {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "contactProfileName"
                    width: parent.width
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    text: pane.profile.name || ""
                    color: pane.theme.onSurface
                    font.family: pane.theme.headlineSmall.family
                    font.pointSize: 26 * Theme.textScale
                    font.weight: Font.Bold
                }
                Text {
                    objectName: "contactProfileRole"
                    width: parent.width
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    text: pane.profile.roleLine || ""
                    color: pane.theme.onSurfaceVariant
                    font: pane.theme.bodyMedium
                }
                Row {
                    spacing: 6
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 9; height: 9; radius: 4.5
                        color: pane.connected ? "#167A5D" : "#C08A35"
                    }
                    Text {
                        objectName: "contactProfileStatus"
                        textFormat: Text.PlainText
                        text: pane.profile.statusText || ""
                        color: pane.theme.onSurfaceVariant
                        font: pane.theme.bodySmall
                    }
                }
            }
            WorkspaceButton {
                objectName: "contactSendJob"
                variant: "outlined"
                iconName: "arrow_forward"
                text: "Send job"
                enabled: pane.connected
                onClicked: pane.sendJobRequested(pane.profile.id)
            }
            WorkspaceButton {
                objectName: "contactMessage"
                iconName: "forum"
                text: "Message"
                enabled: pane.connected
                onClicked: pane.messageRequested(pane.profile.id)
            }
        }
        // ---- Tabs ----
        Row {
            Layout.leftMargin: 24
            spacing: 22
            Repeater {
                model: [["overview", "Overview"], ["jobs", "Jobs"], ["documents", "Documents"], ["activity", "Activity"]]
                delegate: ContactTab {
                    required property var modelData
                    objectName: "contactTab-" + modelData[0]
                    label: modelData[1]
                    selected: pane.page.tab === modelData[0] // qmllint disable unqualified
                    onTapped: pane.page.tab = modelData[0] // qmllint disable unqualified
                }
            }
        }
        WorkspaceDivider { Layout.fillWidth: true }
        // ---- Body and aside ----
        // Placed by plain geometry, not a RowLayout: when the window jumped across the aside's
        // threshold, the layout kept the tab body at a width measured before the aside came
        // or went.
        Item {
            id: bodyArea
            Layout.fillWidth: true
            Layout.fillHeight: true
            WorkspacePageTransition {
                objectName: "contactTabSlot"
                x: 0
                width: bodyArea.width - (aside.item ? aside.width + 1 : 0)
                height: bodyArea.height
                transitionKey: (pane.profile.id || "") + "/" + pane.page.tab
                reduceMotion: pane.reduceMotion
                offset: 5
                beginOpacity: 0.82
                ContactTabBody {
                    anchors.fill: parent
                    page: pane.page
                    tab: pane.page.tab
                    reduceMotion: pane.reduceMotion
                    onViewAllJobs: pane.page.tab = "jobs"
                }
            }
            Rectangle {
                visible: aside.item !== null
                x: aside.x - 1
                width: 1
                height: bodyArea.height
                color: pane.theme.outlineVariant
            }
            // Built only while shown, so a narrow window gives the tab body the whole width.
            Loader {
                id: aside
                active: pane.asideShown
                anchors.right: bodyArea.right
                height: bodyArea.height
                sourceComponent: WorkspaceResizablePanel {
                    objectName: "contactDetailsPanel"
                    height: parent ? parent.height : 0
                    panelId: "contact-details"
                    defaultWidth: 369
                    minWidth: 300
                    maxWidth: 460
                    open: true
                    reduceMotion: pane.reduceMotion // qmllint disable unqualified
                    ContactAside {
                        anchors.fill: parent
                        profile: pane.profile // qmllint disable unqualified
                        reduceMotion: pane.reduceMotion // qmllint disable unqualified
                        onConversationRequested: pane.messageRequested(pane.profile.id) // qmllint disable unqualified
                        onViewAllTeams: pane.page.tab = "overview" // qmllint disable unqualified
                        onEditRequested: pane.editRequested(pane.profile.id, pane.profile.name) // qmllint disable unqualified
                        onRemoveRequested: pane.removeRequested(pane.profile.id, pane.profile.name) // qmllint disable unqualified
                        onInvitationCodeRequested: pane.invitationCodeRequested(pane.profile.id) // qmllint disable unqualified
                    }
                }
            }
        }
    }
}
