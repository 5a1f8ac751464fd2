import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// Reviews completed work: approve, or send it back with a note. It closes with
// {approve, note} once the review is stored and stays open with the sentence when it is not.
WorkspaceDialog {
    id: dialog
    objectName: "reviewJob"
    property PellivaneState state: null
    property string jobId: ""
    property string completionNote: ""
    property bool approve: true
    // The answers under review, read once the job is known.
    readonly property var answerRows: state && jobId !== "" ? JobDialogs.reviewAnswers(state, jobId) : []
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
    Text {
        textFormat: Text.PlainText
        text: dialog.answerRows.length > 0 ? "Answers" : "This job has no form answers."
        color: dialog.answerRows.length > 0 ? dialog.theme.onSurface : dialog.theme.onSurfaceVariant
        font: dialog.answerRows.length > 0 ? dialog.theme.labelLarge : dialog.theme.bodyMedium
    }
    ListView {
        highlightFollowsCurrentItem: false
        id: answerList
        objectName: "reviewJobAnswers"
        visible: dialog.answerRows.length > 0
        width: parent.width
        // At least a line tall so the first row is built and the height can follow the rows.
        height: Math.min(Math.max(contentHeight, 1), 240)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: dialog.answerRows
        spacing: 8
        delegate: Column {
            id: answer
            required property var modelData
            required property int index
            width: answerList.width // qmllint disable unqualified
            spacing: 2
            Text {
                objectName: "reviewJobQuestion-" + answer.index
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: answer.modelData.question
                color: Theme.onSurfaceVariant
                font: Theme.bodySmall
            }
            Text {
                objectName: "reviewJobAnswer-" + answer.index
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: answer.modelData.answer
                color: Theme.onSurface
                font: Theme.bodyMedium
            }
        }
    }
    Row {
        spacing: 8
        Repeater {
            model: ListModel {
                ListElement { caption: "Approve"; approve: true }
                ListElement { caption: "Request changes"; approve: false }
            }
            delegate: WorkspaceButton {
                required property string caption
                required property bool approve
                objectName: approve ? "reviewJobApproveChoice" : "reviewJobChangesChoice"
                variant: dialog.approve === approve ? "filled" : "outlined" // qmllint disable unqualified
                text: caption
                onClicked: dialog.approve = approve // qmllint disable unqualified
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
