import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Reviews completed work: approve, or send it back with a note. It closes with
// {approve, note} once the review is stored and stays open with the sentence when it is not.
WorkspaceDialog {
    id: dialog
    objectName: "reviewJob"
    property PellivaneState state: null
    property string jobId: ""
    property string completionNote: ""
    property bool approve: true
    title: "Review completed work"
    dialogWidth: 500

    JobActions {
        id: ops
        state: dialog.state
        jobId: dialog.jobId
        onSucceeded: (choice) => dialog.done(choice)
    }

    Text {
        visible: dialog.completionNote !== ""
        width: parent.width
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: dialog.completionNote
        color: dialog.theme.onSurfaceVariant
        font: dialog.theme.bodyMedium
    }
    Row {
        spacing: 8
        Repeater {
            model: [{ label: "Approve", approve: true }, { label: "Request changes", approve: false }]
            delegate: WorkspaceButton {
                required property var modelData
                objectName: modelData.approve ? "reviewJobApproveChoice" : "reviewJobChangesChoice"
                variant: dialog.approve === modelData.approve ? "filled" : "outlined" // qmllint disable unqualified
                text: modelData.label
                onClicked: dialog.approve = modelData.approve // qmllint disable unqualified
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        text: dialog.approve ? "Approval note (optional)" : "What needs changing?"
        color: dialog.theme.onSurface
        font: dialog.theme.labelLarge
    }
    TextArea {
        id: note
        objectName: "reviewJobNote"
        width: parent.width
        height: Math.min(Math.max(implicitHeight, 44), 3 * 20 + topPadding + bottomPadding)
        color: dialog.theme.onSurface
        font: dialog.theme.bodyMedium
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        selectByMouse: true
        background: Rectangle { radius: 6; color: dialog.theme.surface; border.width: note.activeFocus ? 2 : 1; border.color: note.activeFocus ? dialog.theme.primary : dialog.theme.outlineVariant }
        onTextChanged: if (length > 500) remove(500, length)
    }
    Text {
        objectName: "reviewJobError"
        visible: ops.errorText !== ""
        width: parent.width
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: ops.errorText
        color: dialog.theme.error
        font: dialog.theme.bodySmall
    }
    actions: [
        WorkspaceButton { objectName: "reviewJobCancel"; variant: "text"; text: "Cancel"; onClicked: dialog.done(undefined) },
        WorkspaceButton {
            objectName: "reviewJobSubmit"
            enabled: !ops.busy
            text: dialog.approve ? "Approve work" : "Send back"
            onClicked: ops.review(dialog.approve, note.text)
        }
    ]
}
