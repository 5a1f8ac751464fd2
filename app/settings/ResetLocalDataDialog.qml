import QtQuick
import Brelt

// The typed confirmation before a local data reset. Answers true only after "RESET" was
// typed exactly; cancelling or dismissing answers nothing.
WorkspaceDialog {
    id: dialog
    objectName: "resetLocalDataDialog"
    title: "Reset workspace data, not your account?"
    dialogWidth: 500

    Text {
        width: parent.width
        wrapMode: Text.Wrap
        lineHeight: 1.5
        color: Theme.onSurface
        font: Theme.bodyMedium
        text: "This permanently clears this account’s local teams, Jobs, schedules, contacts, messages, templates, Assistant history, managed Library copies and recovery backups. The 30-day recovery window does not apply to this reset. Export what you need first.\n\n"
              + "Your account, sign-in, profile and photo, personal code, preferences and security choices are KEPT. Brelt is not uninstalled.\n\n"
              + "Only the local workspace is reset. External files, server records and other accounts’ recovery vaults are not deleted. Collaboration sync is paused afterwards; resuming it may download server records again."
    }
    // A label, not a placeholder: the instruction stays in view while the user types.
    Text {
        objectName: "storage-reset-confirmation-label"
        width: parent.width
        textFormat: Text.PlainText
        color: Theme.onSurface
        font: Theme.labelLarge
        text: "Type RESET to continue"
    }
    WorkspaceTextField {
        id: confirmation
        objectName: "storage-reset-confirmation"
        width: parent.width
        Accessible.name: "Type RESET to continue"
        focus: true
    }
    actions: [
        WorkspaceButton { objectName: "storage-cancel-reset"; variant: "text"; text: "Cancel"; onClicked: dialog.done(false) },
        WorkspaceButton {
            objectName: "storage-confirm-reset"
            variant: "danger"
            text: "Reset local data"
            enabled: confirmation.text === "RESET"
            onClicked: dialog.done(true)
        }
    ]
    onOpened: confirmation.forceActiveFocus()
}
