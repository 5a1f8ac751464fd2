import QtQuick
import Brelt

// "Session details": the card of one team session as it was when the dialog opened, with
// Close and, for managers, Edit session (the result "edit").
WorkspaceDialog {
    id: dialog
    objectName: "team-session-details-dialog"
    property TeamsScreenState screenState: null
    property TeamScheduleTabModel model: null
    property string sessionId: ""
    property var details: ({})

    title: "Session details"
    dialogWidth: 400
    Component.onCompleted: {
        if (model) details = model.details(sessionId)
    }

    TeamSessionCard {
        width: parent.width
        details: dialog.details
        teamId: dialog.screenState ? dialog.screenState.openTeamId : ""
        screenState: dialog.screenState
        showEditAction: false
        onOpenJob: (jobId) => dialog.model.openJob(jobId)
    }
    actions: [
        WorkspaceButton { objectName: "team-session-details-close"; variant: "text"; text: "Close"; onClicked: dialog.done(undefined) },
        WorkspaceButton {
            objectName: "team-session-details-edit"
            visible: dialog.details.canManage === true
            text: "Edit session"
            onClicked: dialog.done("edit")
        }
    ]
}
