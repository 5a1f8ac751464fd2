import QtQuick
import QtQuick.Controls.Basic
import Brelt

// "New template category": answers the trimmed name, or nothing for Cancel and dismissal.
WorkspaceDialog {
    id: dialog
    objectName: "templates-category-dialog"
    title: "New template category"
    dialogWidth: 420

    function create() { dialog.done(nameField.text.trim()) }

    WorkspaceTextField {
        id: nameField
        objectName: "templates-category-name"
        width: parent.width
        focus: true
        maximumLength: 60
        placeholderText: "Inspections, onboarding, client reports…"
        Accessible.name: "Category name"
        Keys.onReturnPressed: dialog.create()
        Keys.onEnterPressed: dialog.create()
    }
    Text {
        anchors.right: parent.right
        textFormat: Text.PlainText
        text: "Category name · " + nameField.text.length + "/60"
        font: Theme.bodySmall
        color: Theme.onSurfaceVariant
    }
    actions: [
        WorkspaceButton { text: "Cancel"; variant: "text"; onClicked: dialog.done(undefined) },
        WorkspaceButton { objectName: "templates-category-create"; text: "Create category"; onClicked: dialog.create() }
    ]
    onOpened: nameField.forceActiveFocus()
}
