import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// Creates a team job, open for any member to claim or assigned to one, with its own copies
// of the chosen templates. Closes with the new job's id.
WorkspaceDialog {
    id: dialog
    objectName: "team-job-editor"
    property PellivaneState state: null
    property string teamId: ""

    title: "Create team job"
    dialogWidth: Math.max(300, Math.min(700, (parent ? parent.width : 796) - 96))
    barrierDismissible: false
    closePolicy: editor.submitting ? Popup.NoAutoClose : Popup.CloseOnEscape

    TeamJobEditorState {
        id: editor
        onFinished: (jobId) => dialog.done(jobId)
    }
    Component.onCompleted: {
        editor.start(dialog.state, dialog.teamId)
        titleField.forceActiveFocus()
    }
    Component { id: datePicker; DatePickerDialog {} }
    function pickDueDate() {
        const picker = WorkspaceDialogs.showWorkspaceDialog(datePicker, dialog.contentItem,
            { start: editor.pickerStart, first: editor.pickerFirst, last: editor.pickerLast })
        // Dialogs come back from showWorkspaceDialog typed as QObject, so the linter of Qt 6.4
        // cannot see their own signals (finished); the view tests load and call them.
        if (picker) picker.finished.connect((value) => { if (value !== undefined) editor.pickDueDate(value) }) // qmllint disable type
    }

    Label {
        objectName: "team-job-error"
        visible: editor.errorBox !== ""
        width: parent.width
        text: editor.errorBox
        wrapMode: Text.Wrap
        color: Theme.error
        font: Theme.bodyMedium
        padding: 10
        background: Rectangle { radius: 8; color: "transparent"; border.color: Theme.error }
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    ColumnLayout {
        width: parent.width
        spacing: 6
        enabled: !editor.submitting
        Label { text: "Job title"; font: Theme.labelLarge; color: Theme.onSurface }
        WorkspaceTextField {
            id: titleField
            objectName: "team-job-title"
            Layout.fillWidth: true
            placeholderText: "e.g. Fire door inspection \u2013 Block A"
            Accessible.name: "Job title"
            onTextEdited: editor.title = text
        }
        Label {
            visible: editor.titleError !== ""
            text: editor.titleError
            color: Theme.error
            font: Theme.bodySmall
        }
        Label { text: "Description and instructions"; font: Theme.labelLarge; color: Theme.onSurface }
        TextArea {
            id: descriptionField
            objectName: "team-job-description"
            Layout.fillWidth: true
            Layout.preferredHeight: 76
            color: Theme.onSurface
            font: Theme.bodyMedium
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            Accessible.name: "Description and instructions"
            background: Rectangle {
                radius: 6
                color: Theme.surface
                border.width: descriptionField.activeFocus ? 2 : 1
                border.color: descriptionField.activeFocus ? Theme.primary : Theme.outlineVariant
            }
            onTextChanged: editor.description = text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                Label { text: "Optional price (\u00a3)"; font: Theme.labelLarge; color: Theme.onSurface }
                WorkspaceTextField {
                    objectName: "team-job-price"
                    Layout.fillWidth: true
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    Accessible.name: "Optional price (\u00a3)"
                    onTextEdited: editor.price = text
                }
                Label {
                    visible: editor.priceError !== ""
                    text: editor.priceError
                    color: Theme.error
                    font: Theme.bodySmall
                }
            }
            WorkspaceButton {
                objectName: "team-job-due"
                Layout.alignment: Qt.AlignBottom
                variant: "outlined"
                iconName: "calendar"
                text: editor.dueLabel
                onClicked: dialog.pickDueDate()
            }
            WorkspaceIconButton {
                objectName: "team-job-due-clear"
                Layout.alignment: Qt.AlignBottom
                visible: !isNaN(editor.dueDate.getTime())
                iconName: "close"
                tooltip: "Remove due date"
                onClicked: editor.clearDueDate()
            }
        }
        Label { text: "Assignment"; font: Theme.labelLarge; color: Theme.onSurface }
        ComboBox {
            objectName: "team-job-assignee"
            Layout.fillWidth: true
            model: editor.assignees
            textRole: "label"
            valueRole: "value"
            currentIndex: Math.max(0, indexOfValue(editor.assigneeValue))
            Accessible.name: "Assignment"
            onActivated: editor.assigneeValue = currentValue
        }
        Label { text: "Tools included in this Job"; font: Theme.labelLarge; color: Theme.onSurface }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: tools.implicitHeight + 20
            radius: 8
            color: "transparent"
            border.color: Theme.outlineVariant
            ColumnLayout {
                id: tools
                anchors.fill: parent
                anchors.margins: 10
                spacing: 6
                Switch {
                    objectName: "team-job-document"
                    text: "Working document"
                    palette.windowText: Theme.onSurface
                    checked: editor.workingDocument
                    onToggled: editor.workingDocument = checked
                }
                Label {
                    text: "The claimant can start and continue a shared document."
                    color: Theme.onSurfaceVariant
                    font: Theme.bodySmall
                }
                WorkspaceDivider { visible: editor.templates.length > 0; Layout.fillWidth: true }
                Repeater {
                    model: editor.templates
                    delegate: CheckBox {
                        required property var modelData
                        objectName: "team-job-template-" + modelData.id
                        checked: modelData.ticked
                        palette.windowText: Theme.onSurface
                        text: modelData.name + "\n" + modelData.detail
                        onClicked: editor.toggleTemplate(modelData.id) // qmllint disable unqualified
                    }
                }
            }
        }
        Label {
            Layout.fillWidth: true
            text: "The Job starts as Ready. Once claimed, the claimant controls progress and the completed form and document remain linked to this team."
            color: Theme.onSurfaceVariant
            font: Theme.bodySmall
            wrapMode: Text.Wrap
        }
    }
    actions: [
        WorkspaceButton {
            objectName: "team-job-cancel"
            variant: "text"
            text: "Cancel"
            enabled: !editor.submitting
            onClicked: dialog.done(undefined)
        },
        WorkspaceButton {
            objectName: "team-job-submit"
            text: editor.mainLabel
            enabled: !editor.submitting
            onClicked: editor.submit()
        }
    ]
}
