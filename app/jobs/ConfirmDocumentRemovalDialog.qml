import QtQuick
import Brelt

// Asked before the job editor switches off a working document that holds text; true for
// "Remove document".
WorkspaceDialog {
    id: dialog
    objectName: "confirmDocumentRemoval"
    title: "Remove the working document?"
    dialogWidth: 420

    Text {
        textFormat: Text.PlainText
        width: parent.width
        wrapMode: Text.Wrap
        color: dialog.theme.onSurface
        font: dialog.theme.bodyMedium
        text: "Saving will empty this Job’s document. A copy of the Job as it is now stays in Recovery for 30 days. Restore it from Settings → Data & Storage → Sync & Backup."
    }
    actions: [
        WorkspaceButton { objectName: "confirmDocumentRemovalKeep"; variant: "text"; text: "Keep document"; onClicked: dialog.done(false) },
        WorkspaceButton { objectName: "confirmDocumentRemovalYes"; variant: "danger"; text: "Remove document"; onClicked: dialog.done(true) }
    ]
}
