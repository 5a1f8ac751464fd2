import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// Creates a personal job or edits its details: name, description, value, deadline, the
// working document and the form templates it includes. A click outside or Cancel discards
// everything. Opened through JobDialogs.showJobEditor.
WorkspaceDialog {
    id: dialog
    objectName: "jobEditor"
    property PellivaneState state: null
    property JobEditorState editor: null
    readonly property real windowHeight: parent ? parent.height : 800
    title: editor ? editor.heading : ""
    dialogWidth: 720

    Component.onCompleted: {
        // The fields take the job's texts once; from then on they hold what is typed.
        nameField.text = editor.name
        descriptionField.text = editor.description
        valueField.text = editor.valueText
    }

    Connections {
        target: dialog.editor
        function onFinished() { dialog.done(true) }
        function onMessage(text) { dialog.failure = text }
    }
    // Why the last save did not happen; the dialog stays open with it.
    property string failure: ""
    Component { id: datePicker; DatePickerDialog {} }
    Component { id: confirmDocumentOff; ConfirmDocumentRemovalDialog {} }

    function pickDeadline() {
        const picker = WorkspaceDialogs.showWorkspaceDialog(datePicker, dialog.contentItem,
            { start: editor.pickerStart, first: editor.pickerFirst, last: editor.pickerLast })
        // Dialogs come back typed as QObject; the linter of Qt 6.4 cannot see their signals.
        if (picker) picker.finished.connect((value) => { if (value !== undefined) dialog.editor.pickDeadline(value) }) // qmllint disable type
    }
    function switchDocument(on) {
        // The switch follows the editor again, whatever happens to this toggle.
        documentSwitch.checked = Qt.binding(() => dialog.editor !== null && dialog.editor.documentOn)
        if (on || !editor.documentHoldsText) { editor.documentOn = on; return }
        const ask = WorkspaceDialogs.showWorkspaceDialog(confirmDocumentOff, dialog.contentItem, {})
        // The opened dialog comes back typed as QObject: the linter of Qt 6.4 does not know its `finished`.
        if (ask) ask.finished.connect((yes) => { if (yes === true) dialog.editor.documentOn = false }) // qmllint disable type
    }
    function save() { editor.save(nameField.text, descriptionField.text, valueField.text) }

    Text {
        textFormat: Text.PlainText
        width: parent.width
        wrapMode: Text.Wrap
        text: "Add the details first, then choose any forms or document needed."
        color: Theme.onSurfaceVariant
        font: Theme.bodyMedium
    }

    SmoothScroll {
        id: scroll
        width: parent.width
        height: Math.min(form.implicitHeight, Math.max(240, dialog.windowHeight - 260))
        contentHeight: form.implicitHeight
        reduceMotion: dialog.state !== null && dialog.state.settings.reduceMotion

        ColumnLayout {
            id: form
            width: scroll.width - 12
            spacing: 12

            Label { text: "Job name"; font: Theme.labelLarge; color: Theme.onSurface }
            WorkspaceTextField {
                id: nameField
                objectName: "jobEditorName"
                Layout.fillWidth: true
                placeholderText: "e.g. Fire door inspection"
                Accessible.name: "Job name"
                focus: true
                onAccepted: dialog.save()
            }
            Label { text: "Description"; font: Theme.labelLarge; color: Theme.onSurface }
            TextArea {
                id: descriptionField
                objectName: "jobEditorDescription"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.max(3 * 20, Math.min(6 * 20, contentHeight)) + topPadding + bottomPadding
                placeholderText: "Add the work required and any important notes"
                color: Theme.onSurface
                placeholderTextColor: Theme.onSurfaceVariant
                font: Theme.bodyMedium
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                background: Rectangle { radius: 6; color: Theme.surface; border.width: descriptionField.activeFocus ? 2 : 1; border.color: descriptionField.activeFocus ? Theme.primary : Theme.outlineVariant }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    Label { text: "Value (£)"; font: Theme.labelLarge; color: Theme.onSurface }
                    WorkspaceTextField {
                        id: valueField
                        objectName: "jobEditorValue"
                        Layout.fillWidth: true
                        placeholderText: "Optional"
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        Accessible.name: "Value"
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Label { text: "Deadline"; font: Theme.labelLarge; color: Theme.onSurface }
                    RowLayout {
                        Layout.fillWidth: true
                        WorkspaceButton {
                            objectName: "jobEditorDeadline"
                            Layout.fillWidth: true
                            variant: "outlined"
                            iconName: "calendar"
                            text: dialog.editor ? dialog.editor.deadlineText : ""
                            onClicked: dialog.pickDeadline()
                        }
                        WorkspaceButton {
                            objectName: "jobEditorClearDeadline"
                            visible: dialog.editor !== null && dialog.editor.hasDeadline
                            variant: "text"
                            text: "Clear deadline"
                            onClicked: dialog.editor.clearDeadline()
                        }
                    }
                }
            }

            Text { textFormat: Text.PlainText; topPadding: 6; text: "Included work"; color: Theme.onSurface; font: Theme.titleSmall }
            Text { textFormat: Text.PlainText; text: "Choose only what needs to be completed for this Job."; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: included.implicitHeight + 16
                radius: 10
                color: "transparent"
                border.width: 1
                border.color: Theme.outlineVariant
                ColumnLayout {
                    id: included
                    x: 14; y: 8
                    width: parent.width - 28
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        Column {
                            Layout.fillWidth: true
                            Text { textFormat: Text.PlainText; text: "Document"; color: Theme.onSurface; font: Theme.labelLarge }
                            Text { textFormat: Text.PlainText; text: "Add a blank writing space"; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
                        }
                        Switch {
                            id: documentSwitch
                            objectName: "jobEditorDocument"
                            checked: dialog.editor !== null && dialog.editor.documentOn
                            onToggled: dialog.switchDocument(checked)
                            Accessible.name: "Document"
                        }
                    }
                    WorkspaceDivider { visible: dialog.editor !== null && dialog.editor.hasTemplates; Layout.fillWidth: true }
                    Repeater {
                        model: dialog.editor ? dialog.editor.templateChoices : []
                        delegate: CheckBox {
                            id: tick
                            required property var modelData
                            objectName: "jobEditorTemplate-" + modelData.id
                            Layout.fillWidth: true
                            checked: modelData.ticked
                            onToggled: dialog.editor.toggleTemplate(modelData.id) // qmllint disable unqualified
                            text: modelData.name
                            contentItem: Column {
                                leftPadding: tick.indicator.width + tick.spacing
                                Text { textFormat: Text.PlainText; text: tick.modelData.name; color: Theme.onSurface; font: Theme.bodyMedium }
                                Text { textFormat: Text.PlainText; text: tick.modelData.detail; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
                            }
                        }
                    }
                }
            }
            Text {
                objectName: "jobEditorFailure"
                visible: dialog.failure !== ""
                Layout.fillWidth: true
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: dialog.failure
                color: Theme.error
                font: Theme.bodySmall
            }
            Text {
                visible: dialog.editor !== null && !dialog.editor.hasTemplates
                Layout.fillWidth: true
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: "No reusable templates yet. You can still create the Job and start its document."
                color: Theme.onSurfaceVariant
                font: Theme.bodySmall
            }
        }
    }

    actions: [
        WorkspaceButton { objectName: "jobEditorCancel"; variant: "text"; text: "Cancel"; onClicked: dialog.done(undefined) },
        WorkspaceButton {
            objectName: "jobEditorSave"
            enabled: dialog.editor !== null && !dialog.editor.busy
            text: dialog.editor ? dialog.editor.saveLabel : ""
            onClicked: dialog.save()
        }
    ]
    onOpened: nameField.forceActiveFocus()
}
