import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// Creates a team conversation, or changes one's name and participants. It checks the input
// against the team as it is now, saves, and the saved conversation opens. While it saves it
// cannot be closed; a failure stays in the dialog with the input kept.
WorkspaceDialog {
    id: dialog
    objectName: "team-conversation-editor"
    property TeamChatState chat: null
    property string editingId: ""
    property string initialName: ""
    property bool initialPrivate: false
    property bool saving: false
    property string errorText: ""
    property var selected: []

    title: editingId === "" ? "New team conversation" : "Conversation settings"
    dialogWidth: 500
    barrierDismissible: false
    closePolicy: saving ? Popup.NoAutoClose : Popup.CloseOnEscape

    function toggle(email, on) {
        const next = selected.filter(e => e !== email)
        if (on) next.push(email)
        selected = next
        errorText = ""
    }
    function save() {
        if (saving) return
        saving = true
        errorText = ""
        chat.saveConversation(editingId, nameField.text, privateSwitch.checked, selected)
    }
    Component.onCompleted: {
        nameField.text = initialName
        privateSwitch.checked = initialPrivate
        selected = chat ? chat.initialParticipants(editingId) : []
        nameField.forceActiveFocus()
    }
    Connections {
        target: dialog.chat
        enabled: dialog.saving
        function onConversationSaved(id) {
            dialog.saving = false
            dialog.done(id)
        }
        function onConversationSaveFailed(sentence) {
            dialog.saving = false
            dialog.errorText = sentence
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 10
        Rectangle {
            Layout.fillWidth: true
            visible: dialog.errorText !== ""
            implicitHeight: errorRow.implicitHeight + 16
            radius: 8
            color: Theme.errorContainer
            RowLayout {
                id: errorRow
                x: 8
                y: 8
                width: parent.width - 16
                WorkspaceIcon { name: "error"; color: Theme.onErrorContainer; implicitWidth: 18; implicitHeight: 18 }
                WorkspaceText {
                    objectName: "team-conversation-editor-error"
                    Layout.fillWidth: true
                    text: dialog.errorText
                    color: Theme.onErrorContainer
                }
            }
        }
        Label { text: "Conversation name"; font: Theme.labelLarge; color: Theme.onSurface }
        WorkspaceTextField {
            id: nameField
            objectName: "team-conversation-name"
            Layout.fillWidth: true
            enabled: !dialog.saving
            Accessible.name: "Conversation name"
            onTextEdited: dialog.errorText = ""
            onAccepted: dialog.save()
        }
        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                WorkspaceText { text: "Selected people only"; font: Theme.labelLarge }
                WorkspaceText {
                    Layout.fillWidth: true
                    text: "Otherwise, everyone in this team can participate."
                    color: Theme.onSurfaceVariant
                    font: Theme.bodySmall
                }
            }
            Switch {
                id: privateSwitch
                objectName: "team-conversation-private"
                enabled: !dialog.saving
                Accessible.name: "Selected people only"
                onToggled: dialog.errorText = ""
            }
        }
        WorkspaceText {
            Layout.fillWidth: true
            visible: privateSwitch.checked
            text: "Only the selected people can open this conversation. The team owner retains access."
            color: Theme.onSurfaceVariant
            font.pixelSize: Math.round(13 * Theme.textScale)
            lineHeight: 1.4
        }
        Repeater {
            model: privateSwitch.checked && dialog.chat ? dialog.chat.participantChoices : []
            delegate: CheckDelegate {
                id: participant
                required property var modelData
                objectName: "team-conversation-participant-" + modelData.email
                Layout.fillWidth: true
                checked: dialog.selected.indexOf(modelData.email) >= 0 // qmllint disable unqualified
                enabled: !dialog.saving && modelData.email !== dialog.chat.userEmail.trim().toLowerCase() // qmllint disable unqualified
                onToggled: dialog.toggle(modelData.email, checked) // qmllint disable unqualified
                contentItem: ColumnLayout {
                    spacing: 0
                    WorkspaceText { text: participant.modelData.name }
                    WorkspaceText { text: participant.modelData.role; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
                }
            }
        }
    }
    actions: [
        WorkspaceButton {
            variant: "text"
            text: "Cancel"
            enabled: !dialog.saving
            onClicked: dialog.done(undefined)
        },
        WorkspaceButton {
            objectName: "team-conversation-save"
            text: dialog.saving ? "Saving…" : (dialog.editingId === "" ? "Create conversation" : "Save changes")
            iconName: dialog.saving ? "" : (dialog.editingId === "" ? "add" : "check")
            enabled: !dialog.saving
            onClicked: dialog.save()
        }
    ]
}
