import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Invites a person into a team by account address, with a role and an optional message with
// links. Closes with true once the invitation went out.
TeamComposerShell {
    id: dialog
    objectName: "team-invite-dialog"
    property PellivaneState state: null
    property string teamId: ""

    heading: "Invite someone to your team"
    subtitle: invite.teamName
    sendLabel: "Send invitation"
    sending: invite.sending
    errorText: invite.errorText
    onSendRequested: invite.send()

    TeamMemberInviteDialogState {
        id: invite
        onFinished: dialog.done(true)
    }
    Component.onCompleted: {
        invite.start(dialog.state, dialog.teamId)
        if (invite.savedPeople.length === 0) nameField.forceActiveFocus()
    }

    ComboBox {
        objectName: "team-invite-person"
        visible: invite.savedPeople.length > 0
        width: parent.width
        enabled: !invite.sending
        model: invite.savedPeople
        textRole: "label"
        // Nobody is chosen until the user picks someone, whatever the list holds.
        property bool chosen: false
        displayText: chosen ? currentText : "Choose a saved person (optional)"
        Accessible.name: "Choose a saved person (optional)"
        onActivated: (index) => {
            chosen = true
            invite.choosePerson(index)
        }
    }
    ColumnLayout {
        width: parent.width
        spacing: 6
        Label { text: "Name (optional)"; font: Theme.labelLarge; color: Theme.onSurface }
        WorkspaceTextField {
            id: nameField
            objectName: "team-invite-name"
            Layout.fillWidth: true
            enabled: !invite.sending
            text: invite.name
            Accessible.name: "Name (optional)"
            onTextEdited: invite.name = text
        }
        Label { text: "Account email address"; font: Theme.labelLarge; color: Theme.onSurface }
        WorkspaceTextField {
            id: emailField
            objectName: "team-invite-email"
            Layout.fillWidth: true
            enabled: !invite.sending
            text: invite.email
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            Accessible.name: "Account email address"
            onTextEdited: invite.email = text
        }
        Label {
            visible: invite.emailError !== ""
            Layout.fillWidth: true
            text: invite.emailError
            color: Theme.error
            font: Theme.bodySmall
            wrapMode: Text.Wrap
        }
        Label { text: "Team role"; font: Theme.labelLarge; color: Theme.onSurface }
        ComboBox {
            objectName: "team-invite-role"
            Layout.fillWidth: true
            enabled: !invite.sending
            model: invite.roles
            textRole: "label"
            valueRole: "value"
            currentIndex: Math.max(0, indexOfValue(invite.role))
            Accessible.name: "Team role"
            onActivated: invite.role = currentValue
        }
        Label {
            Layout.fillWidth: true
            text: invite.roleNote
            color: Theme.onSurfaceVariant
            font: Theme.bodySmall
            wrapMode: Text.Wrap
        }
    }
    TeamMessageFields {
        width: parent.width
        message: invite.message
        links: invite.links
        editable: !invite.sending
        hint: "Hi, I\u2019d like you to join us on\u2026"
        errorText: invite.messageError
        onMessageEdited: (text) => invite.message = text
        onLinksEdited: (links) => invite.links = links
    }
}
