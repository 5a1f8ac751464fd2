import QtQuick
import Brelt

// Entering or editing the record of training completed outside Brelt for one path. The
// fields are checked when the user saves; the dialog closes with the six field texts, and
// saves nothing itself.
WorkspaceDialog {
    id: dialog
    property TrainingScreenState screenState: null
    property string pathTitle: ""
    property bool editing: false
    // The six field texts to start from, given by the opener.
    property var initial: null
    // Every field's message after a save, "" when fine.
    property var errors: ({course: "", provider: "", issued: "", review: "", url: ""})
    title: editing ? "Edit training record" : "Record external training"
    dialogWidth: 500

    function save() {
        const found = dialog.screenState.recordErrors(course.text, provider.text, issued.text, review.text, url.text)
        dialog.errors = found
        if (!found.ok) return
        dialog.done({ course: course.text, provider: provider.text, issued: issued.text,
                      reference: reference.text, review: review.text, url: url.text })
    }

    component Field: Column {
        id: field
        // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
        readonly property TrainingRecordDialog outerDialog: dialog // qmllint disable unqualified
        property string label: ""
        property string help: ""
        property string error: ""
        property alias text: input.text
        property alias placeholder: input.placeholderText
        property alias maximumLength: input.maximumLength
        property string fieldName: ""
        signal accepted()
        function focusInput() { input.forceActiveFocus() }
        width: parent ? parent.width : 0
        spacing: 4
        WorkspaceText {
            width: field.width
            text: field.label
            font: field.outerDialog.theme.labelLarge
        }
        WorkspaceTextField {
            id: input
            objectName: "training-record-" + field.fieldName
            width: field.width
            Accessible.name: field.label
            onAccepted: field.accepted()
        }
        WorkspaceText {
            objectName: "training-record-" + field.fieldName + "-error"
            width: field.width
            visible: field.error !== ""
            text: field.error
            color: field.outerDialog.theme.error
            font: field.outerDialog.theme.bodySmall
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        WorkspaceText {
            width: field.width
            visible: field.help !== "" && field.error === ""
            text: field.help
            color: field.outerDialog.theme.onSurfaceVariant
            font: field.outerDialog.theme.bodySmall
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }

    TrainingNote {
        objectName: "training-record-dialog"
        width: parent.width
        icon: "info"
        title: dialog.pathTitle
        body: "Only record training you have completed with an external provider. This is a private record on this device, not a certificate or verification by Brelt."
    }
    Field {
        id: course
        fieldName: "course"
        label: "Course or qualification"
        maximumLength: 200
        error: dialog.errors.course
        text: dialog.initial ? dialog.initial.course : ""
        onAccepted: provider.focusInput()
    }
    Field {
        id: provider
        fieldName: "provider"
        label: "Training provider / awarding body"
        maximumLength: 160
        error: dialog.errors.provider
        text: dialog.initial ? dialog.initial.provider : ""
        onAccepted: issued.focusInput()
    }
    Field {
        id: issued
        fieldName: "issued"
        label: "Completion / award date"
        placeholder: "YYYY-MM-DD"
        error: dialog.errors.issued
        text: dialog.initial ? dialog.initial.issued : ""
    }
    Field {
        id: reference
        fieldName: "reference"
        label: "Certificate / learner reference (optional)"
        help: "Keep the original certificate separately."
        maximumLength: 120
        text: dialog.initial ? dialog.initial.reference : ""
    }
    Field {
        id: review
        fieldName: "review"
        label: "Your review date (optional)"
        help: "A planning date, not a verified expiry or scheduled reminder."
        placeholder: "YYYY-MM-DD"
        error: dialog.errors.review
        text: dialog.initial ? dialog.initial.review : ""
    }
    Field {
        id: url
        fieldName: "url"
        label: "Provider verification link (optional)"
        help: "Do not include passwords or private access tokens."
        placeholder: "https://…"
        maximumLength: 1000
        error: dialog.errors.url
        text: dialog.initial ? dialog.initial.url : ""
    }
    actions: [
        WorkspaceButton {
            objectName: "training-record-cancel"
            variant: "text"
            text: "Cancel"
            onClicked: dialog.done(undefined)
        },
        WorkspaceButton {
            objectName: "training-record-save"
            text: "Save personal record"
            onClicked: dialog.save()
        }
    ]
}
