import QtQuick
import Brelt

// Asks before a personal job moves to Recovery, then moves it; a failure is told on the
// window's message bar.
WorkspaceDialog {
    id: dialog
    objectName: "confirmDeleteJob"
    property PellivaneState state: null
    property string jobId: ""
    property string jobTitle: ""
    title: "Delete this Job?"
    dialogWidth: 440

    JobActions {
        id: ops
        state: dialog.state
        jobId: dialog.jobId
        onSucceeded: dialog.done(true)
        onMessage: (text) => { JobDialogs.notice(text); dialog.done(false) }
    }

    Text {
        textFormat: Text.PlainText
        width: parent.width
        wrapMode: Text.Wrap
        color: dialog.theme.onSurface
        font: dialog.theme.bodyMedium
        text: "“" + dialog.jobTitle + "” and its saved form/document will move to Recovery for 30 days. Restore it from Settings → Data & Storage → Sync & Backup."
    }
    actions: [
        WorkspaceButton { objectName: "confirmDeleteJobKeep"; variant: "text"; text: "Keep Job"; onClicked: dialog.done(false) },
        WorkspaceButton { objectName: "confirmDeleteJobYes"; variant: "danger"; enabled: !ops.busy; text: "Delete Job"; onClicked: ops.deletePersonal() }
    ]
}
