import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Asks for the completion note and completes the job; it closes with the trimmed note once
// the completion is stored, and stays open with the sentence when it is not. "Not yet" or a
// click outside gives nothing.
WorkspaceDialog {
    id: dialog
    objectName: "completeJob"
    property PellivaneState state: null
    property string jobId: ""
    dialogWidth: 480

    JobActions {
        id: ops
        state: dialog.state
        jobId: dialog.jobId
        onSucceeded: (note) => dialog.done(note)
    }

    InlineNotice {
        width: parent.width
        text: "Brelt will record your name, account email and completion time in the Job activity record."
    }
    Text { textFormat: Text.PlainText; text: "Completion note (optional)"; color: dialog.theme.onSurface; font: dialog.theme.labelLarge }
    TextArea {
        id: note
        objectName: "completeJobNote"
        width: parent.width
        height: Math.min(Math.max(implicitHeight, 44), 3 * 20 + topPadding + bottomPadding)
        placeholderText: "Summarise the outcome or evidence supplied."
        color: dialog.theme.onSurface
        placeholderTextColor: dialog.theme.onSurfaceVariant
        font: dialog.theme.bodyMedium
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        selectByMouse: true
        background: Rectangle { radius: 6; color: dialog.theme.surface; border.width: note.activeFocus ? 2 : 1; border.color: note.activeFocus ? dialog.theme.primary : dialog.theme.outlineVariant }
        // At most 500 characters: further typing is refused.
        onTextChanged: if (length > 500) remove(500, length)
    }
    Text {
        objectName: "completeJobCounter"
        anchors.right: parent.right
        textFormat: Text.PlainText
        text: note.length + "/500"
        color: dialog.theme.onSurfaceVariant
        font: dialog.theme.bodySmall
    }
    Text {
        objectName: "completeJobError"
        visible: ops.errorText !== ""
        width: parent.width
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: ops.errorText
        color: dialog.theme.error
        font: dialog.theme.bodySmall
    }
    actions: [
        WorkspaceButton { objectName: "completeJobNotYet"; variant: "text"; text: "Not yet"; onClicked: dialog.done(undefined) },
        WorkspaceButton {
            objectName: "completeJobConfirm"
            enabled: !ops.busy
            text: "Confirm completion"
            onClicked: ops.complete(note.text)
        }
    ]
    onOpened: note.forceActiveFocus()
}
