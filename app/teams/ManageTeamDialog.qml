import QtQuick
import QtQuick.Controls.Basic
import Brelt

// The owner's Manage team dialog: the team's name and description. It stays open with its
// fields on a failure and shows the sentence inside; it closes when the change is stored.
WorkspaceDialog {
    id: dialog
    objectName: "team-manage-dialog"
    property TeamsScreenState screenState: null
    property string teamId: ""
    property string initialName: ""
    property string initialDescription: ""
    property bool saving: false
    property string error: ""

    title: "Manage team"
    dialogWidth: 500
    barrierDismissible: false
    closePolicy: saving ? Popup.NoAutoClose : Popup.CloseOnEscape

    function save() {
        if (saving) return
        if (nameField.text.trim() === "") { error = "Enter a team name."; return }
        error = ""
        saving = true
        screenState.saveTeamDetails(teamId, nameField.text, descriptionField.text)
    }
    Connections {
        target: dialog.screenState
        function onTeamDetailsSaved(teamId, error) {
            if (teamId !== dialog.teamId || !dialog.saving) return
            dialog.saving = false
            if (error === "") dialog.done(true)
            else dialog.error = error
        }
    }
    Component.onCompleted: nameField.forceActiveFocus()

    Rectangle {
        objectName: "team-manage-error"
        visible: dialog.error !== ""
        width: parent.width
        height: visible ? errorText.implicitHeight + 20 : 0
        radius: 8
        color: dialog.theme.errorContainer
        Text {
            id: errorText
            x: 12; y: 10
            width: parent.width - 24
            textFormat: Text.PlainText
            text: dialog.error
            wrapMode: Text.Wrap
            color: dialog.theme.onErrorContainer
            font: dialog.theme.bodyMedium
        }
    }
    Label { text: "Team name"; font: dialog.theme.labelLarge; color: dialog.theme.onSurface }
    WorkspaceTextField {
        id: nameField
        objectName: "team-manage-name"
        width: parent.width
        text: dialog.initialName
        enabled: !dialog.saving
        Accessible.name: "Team name"
        onTextEdited: dialog.error = ""
        onAccepted: descriptionField.forceActiveFocus()
    }
    Label { text: "Description"; font: dialog.theme.labelLarge; color: dialog.theme.onSurface }
    TextArea {
        id: descriptionField
        objectName: "team-manage-description"
        width: parent.width
        height: Math.min(Math.max(implicitHeight, 2 * 22 + 20), 4 * 22 + 20)
        text: dialog.initialDescription
        enabled: !dialog.saving
        color: dialog.theme.onSurface
        font: dialog.theme.bodyMedium
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        Accessible.name: "Description"
        onTextChanged: if (activeFocus) dialog.error = ""
        background: Rectangle {
            radius: 6
            color: dialog.theme.surface
            border.width: descriptionField.activeFocus ? 2 : 1
            border.color: descriptionField.activeFocus ? dialog.theme.primary : dialog.theme.outlineVariant
        }
    }
    actions: [
        WorkspaceButton {
            objectName: "team-manage-cancel"
            variant: "text"
            text: "Cancel"
            enabled: !dialog.saving
            onClicked: dialog.done(undefined)
        },
        WorkspaceButton {
            objectName: "team-manage-save"
            text: dialog.saving ? "Saving…" : "Save changes"
            iconName: dialog.saving ? "" : "check"
            enabled: !dialog.saving
            onClicked: dialog.save()
        }
    ]
}
