import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Joins a team with a private invitation, or asks a team's owner to let the user join with
// a reusable team code and a short message. Closes with {name, joined}.
TeamComposerShell {
    id: dialog
    objectName: "team-join-dialog"
    property PellivaneState state: null

    heading: "Request to join a team"
    subtitle: "Send the owner a short introduction and useful links."
    sendLabel: join.sendLabel
    sending: join.sending
    errorText: join.errorText
    onSendRequested: join.send()

    TeamJoinRequestDialogState {
        id: join
        onFinished: (name, joined) => dialog.done({ name: name, joined: joined })
    }
    Component.onCompleted: {
        join.start(dialog.state)
        codeField.forceActiveFocus()
    }

    ColumnLayout {
        width: parent.width
        spacing: 6
        Label { text: "Team code or private invitation"; font: Theme.labelLarge; color: Theme.onSurface }
        TextArea {
            id: codeField
            objectName: "team-request-code"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(Math.max(implicitHeight, 44), 88)
            enabled: !join.sending
            placeholderText: "QDT1-\u2026 or QD1-\u2026"
            placeholderTextColor: Theme.onSurfaceVariant
            color: Theme.onSurface
            font: Theme.bodyMedium
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.WrapAnywhere
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            Accessible.name: "Team code or private invitation"
            background: Rectangle {
                radius: 6
                color: Theme.surface
                border.width: codeField.activeFocus ? 2 : 1
                border.color: join.codeError !== "" ? Theme.error
                             : (codeField.activeFocus ? Theme.primary : Theme.outlineVariant)
            }
            onTextChanged: join.code = text
        }
        Label {
            visible: join.codeError !== ""
            Layout.fillWidth: true
            text: join.codeError
            color: Theme.error
            font: Theme.bodySmall
            wrapMode: Text.Wrap
        }
    }
    Label {
        objectName: "team-private-invitation-notice"
        visible: join.isPrivate
        width: parent.width
        text: "This private invitation joins directly. Your message and links will not be sent; your draft is kept if you switch back to a request code."
        color: Theme.onSurfaceVariant
        font: Theme.bodyMedium
        wrapMode: Text.Wrap
    }
    TeamMessageFields {
        visible: !join.isPrivate
        width: parent.width
        message: join.message
        links: join.links
        editable: !join.sending
        hint: "Hi, I\u2019d like to join the team to help with\u2026"
        errorText: join.messageError
        onMessageEdited: (text) => join.message = text
        onLinksEdited: (links) => join.links = links
    }
}
