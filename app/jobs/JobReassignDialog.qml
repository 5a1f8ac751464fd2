import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Hands a team job to one member, or opens it for any member; the claim is cleared. It
// closes once the change is stored and stays open with the sentence when it is not.
WorkspaceDialog {
    id: dialog
    objectName: "reassignJob"
    property PellivaneState state: null
    property string jobId: ""
    property string jobTitle: ""
    title: "Reassign Job"
    dialogWidth: 450

    JobActions {
        id: ops
        state: dialog.state
        jobId: dialog.jobId
        onSucceeded: dialog.done(true)
    }

    Text { textFormat: Text.PlainText; width: parent.width; wrapMode: Text.Wrap; text: dialog.jobTitle; color: dialog.theme.onSurface; font.family: dialog.theme.bodyLarge.family; font.pixelSize: dialog.theme.bodyLarge.pixelSize; font.bold: true }
    Text { textFormat: Text.PlainText; text: "Assigned to"; color: dialog.theme.onSurface; font: dialog.theme.labelLarge }
    ComboBox {
        id: assignee
        objectName: "reassignJobAssignee"
        width: parent.width
        textRole: "label"
        valueRole: "value"
        model: ops.assigneeChoices
        Component.onCompleted: currentIndex = Math.max(0, indexOfValue(ops.initialAssignee))
    }
    Text {
        objectName: "reassignJobError"
        visible: ops.errorText !== ""
        width: parent.width
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: ops.errorText
        color: dialog.theme.error
        font: dialog.theme.bodySmall
    }
    actions: [
        WorkspaceButton { objectName: "reassignJobCancel"; variant: "text"; text: "Cancel"; onClicked: dialog.done(undefined) },
        WorkspaceButton {
            objectName: "reassignJobSave"
            enabled: !ops.busy
            text: "Save assignment"
            onClicked: ops.reassign(assignee.currentValue)
        }
    ]
}
