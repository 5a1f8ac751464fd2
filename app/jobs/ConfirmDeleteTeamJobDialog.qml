import QtQuick
import Brelt

// Asks before a team job is deleted, then deletes it; closes with true once it is deleted.
// A failure is told on the window's message bar.
WorkspaceDialog {
    id: dialog
    objectName: "confirmDeleteTeamJob"
    property PellivaneState state: null
    property string jobId: ""
    property string jobTitle: ""
    title: "Delete " + jobTitle + "?"
    dialogWidth: 460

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
        text: "The Job and its shared progress will be removed from this team. A recovery copy is kept for 30 days. You can restore a private local copy in Sync & Backup; restoring does not recreate the shared Job or its permissions."
    }
    actions: [
        WorkspaceButton { objectName: "confirmDeleteTeamJobCancel"; variant: "text"; text: "Cancel"; onClicked: dialog.done(false) },
        WorkspaceButton { objectName: "confirmDeleteTeamJobYes"; variant: "danger"; enabled: !ops.busy; text: "Delete Job"; onClicked: ops.deleteTeamJob() }
    ]
}
