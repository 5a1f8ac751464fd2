import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Starts a team: a name and a description. The new team is selected by its creation.
WorkspaceDialog {
    id: dialog
    objectName: "team-create-dialog"
    property PellivaneState state: null
    title: "Create a team"
    dialogWidth: 440

    function create() {
        if (nameField.text.trim() === "") return
        TeamDialogs.createTeam(dialog.state, nameField.text, descriptionField.text)
        dialog.done(true)
    }
    Component.onCompleted: nameField.forceActiveFocus()

    ColumnLayout {
        width: parent.width
        spacing: 6
        Label { text: "Team name"; font: Theme.labelLarge; color: Theme.onSurface }
        WorkspaceTextField {
            id: nameField
            objectName: "team-create-name"
            Layout.fillWidth: true
            Accessible.name: "Team name"
            onAccepted: dialog.create()
        }
        Label { text: "Description"; font: Theme.labelLarge; color: Theme.onSurface }
        TextArea {
            id: descriptionField
            objectName: "team-create-description"
            Layout.fillWidth: true
            Layout.preferredHeight: 76
            color: Theme.onSurface
            font: Theme.bodyMedium
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            Accessible.name: "Description"
            background: Rectangle {
                radius: 6
                color: Theme.surface
                border.width: descriptionField.activeFocus ? 2 : 1
                border.color: descriptionField.activeFocus ? Theme.primary : Theme.outlineVariant
            }
        }
    }
    actions: [
        WorkspaceButton {
            objectName: "team-create-cancel"
            variant: "text"
            text: "Cancel"
            onClicked: dialog.done(undefined)
        },
        WorkspaceButton {
            objectName: "team-create-submit"
            text: "Create team"
            onClicked: dialog.create()
        }
    ]
}
