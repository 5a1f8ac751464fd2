import QtQuick
import QtQuick.Controls.Basic
import Brelt

// "Edit job details": the protected details of an unclaimed team job. It cannot be dismissed
// by clicking outside, and not at all while saving; a failure stays inside with the sentence.
WorkspaceDialog {
    id: dialog
    objectName: "team-edit-job-dialog"
    property TeamJobsTabModel model: null
    property string jobId: ""
    property bool saving: false
    property string error: ""
    property var dueDate: null

    title: "Edit job details"
    dialogWidth: 540
    barrierDismissible: false
    closePolicy: saving ? Popup.NoAutoClose : Popup.CloseOnEscape

    Component.onCompleted: {
        const job = model ? model.inspector : ({})
        if (job.id === jobId) {
            titleField.text = job.title
            descriptionField.text = job.rawDescription !== undefined ? job.rawDescription : ""
            dueDate = job.dueDate !== undefined ? job.dueDate : null
        }
        titleField.forceActiveFocus()
    }

    Component { id: datePicker; DatePickerDialog {} }
    Connections {
        target: dialog.model
        function onJobDetailsSaved(jobId, error) {
            if (jobId !== dialog.jobId) return
            dialog.saving = false
            if (error === "") dialog.done(true)
            else dialog.error = error
        }
    }

    Rectangle {
        objectName: "team-edit-job-error"
        visible: dialog.error !== ""
        width: parent.width
        height: errorText.implicitHeight + 20
        radius: 4
        color: dialog.theme.errorContainer
        Text {
            id: errorText
            x: 10
            y: 10
            width: parent.width - 20
            textFormat: Text.PlainText
            text: dialog.error
            wrapMode: Text.Wrap
            color: dialog.theme.onErrorContainer
            font: dialog.theme.bodyMedium
        }
    }
    WorkspaceTextField {
        id: titleField
        objectName: "team-edit-job-title"
        width: parent.width
        placeholderText: "Job title"
        Accessible.name: "Job title"
        enabled: !dialog.saving
        onTextEdited: dialog.error = ""
    }
    TextArea {
        id: descriptionField
        objectName: "team-edit-job-description"
        width: parent.width
        height: Math.min(Math.max(implicitHeight, 3 * 22 + 16), 6 * 22 + 16)
        placeholderText: "Description and instructions"
        Accessible.name: "Description and instructions"
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        enabled: !dialog.saving
    }
    WorkspaceButton {
        objectName: "team-edit-job-due"
        variant: "outlined"
        iconName: "calendar"
        enabled: !dialog.saving
        text: dialog.dueDate ? Labels.dateLabel(dialog.dueDate) : "Add due date"
        onClicked: {
            const picker = WorkspaceDialogs.showWorkspaceDialog(datePicker, dialog.contentItem,
                { start: dialog.dueDate ? dialog.dueDate : new Date(), first: new Date(2020, 0, 1), last: new Date(2100, 0, 1) })
            if (picker) picker.finished.connect((value) => { if (value !== undefined) dialog.dueDate = value })
        }
    }
    Text {
        width: parent.width
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: "Attached forms, documents and saved answers are retained. Instructions lock when someone claims this Job."
        color: dialog.theme.onSurfaceVariant
        font: dialog.theme.bodySmall
    }
    actions: [
        WorkspaceButton {
            variant: "text"
            text: "Cancel"
            enabled: !dialog.saving
            onClicked: dialog.done(false)
        },
        WorkspaceButton {
            objectName: "team-edit-job-save"
            text: dialog.saving ? "Saving…" : "Save changes"
            iconName: dialog.saving ? "" : "check"
            enabled: !dialog.saving
            onClicked: {
                if (titleField.text.trim() === "") { dialog.error = "Enter a Job title."; return }
                dialog.error = ""
                dialog.saving = true
                dialog.model.saveJobDetails(dialog.jobId, titleField.text, descriptionField.text,
                                            dialog.dueDate ? dialog.dueDate : new Date(NaN))
            }
        }
    ]
}
