import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// The one dialog in which a schedule entry is created or edited, personal or team. Opened
// through ScheduleDialogs.showSessionEditor; a click outside closes it without saving.
WorkspaceDialog {
    id: dialog
    objectName: "sessionEditor"
    property PellivaneState state: null
    property string sessionId: ""
    property var day
    property string teamId: ""
    title: editor.readOnly ? editor.readOnlyTitle : editor.heading
    dialogWidth: 520

    SessionEditorState {
        id: editor
        onFinished: (written) => {
            dialog.done(written)
            if (written >= 2) ScheduleDialogs.notice(written + " repeating sessions added.")
        }
        onMessage: (text) => failureBar.show(text, 5000)
    }
    Component.onCompleted: {
        editor.start(dialog.state, dialog.sessionId, dialog.day === undefined ? new Date(NaN) : dialog.day, dialog.teamId)
        // The fields take the entry's texts once; from then on they hold what is typed.
        titleField.text = editor.title
        descriptionField.text = editor.description
        notesField.text = editor.notes
        locationField.text = editor.location
    }

    MessageBar { id: failureBar; objectName: "sessionEditorMessage"; parent: T.Overlay.overlay }

    Component { id: datePicker; DatePickerDialog {} }
    Component { id: timePicker; TimePickerDialog {} }
    Component { id: confirmDelete; ConfirmSessionDeleteDialog {} }

    function pickDate() {
        const picker = WorkspaceDialogs.showWorkspaceDialog(datePicker, dialog.contentItem,
            { start: editor.date, first: editor.datePickerFirst, last: editor.datePickerLast })
        // Dialogs come back from showWorkspaceDialog typed as QObject, so the linter of Qt 6.4
        // cannot see their own signals (finished); the view tests load and call them.
        if (picker) picker.finished.connect((value) => { if (value !== undefined) editor.pickDate(value) }) // qmllint disable type
    }
    function pickUntil() {
        const picker = WorkspaceDialogs.showWorkspaceDialog(datePicker, dialog.contentItem,
            { start: editor.untilPickerStart, first: editor.untilPickerFirst, last: editor.untilPickerLast })
        if (picker) picker.finished.connect((value) => { if (value !== undefined) editor.pickUntil(value) }) // qmllint disable type
    }
    function pickTime() {
        const picker = WorkspaceDialogs.showWorkspaceDialog(timePicker, dialog.contentItem,
            { hour: Math.floor(editor.startMinutes / 60), minute: editor.startMinutes % 60 })
        if (picker) picker.finished.connect((value) => { if (value !== undefined) editor.pickTime(value.hour, value.minute) }) // qmllint disable type
    }
    function remove() {
        if (!editor.isTeam) { editor.remove(); return }
        // A team entry has no undo: ask first.
        const ask = WorkspaceDialogs.showWorkspaceDialog(confirmDelete, dialog.contentItem, { sessionTitle: editor.title })
        if (ask) ask.finished.connect((yes) => { if (yes === true) editor.remove() }) // qmllint disable type
    }

    // The read-only view of a team entry for people who do not manage the team.
    WorkspaceLabel {
        objectName: "sessionEditorReadOnly"
        visible: editor.readOnly
        width: parent.width
        wrapMode: Text.Wrap
        color: Theme.onSurface
        font: Theme.bodyMedium
        text: editor.readOnlyText
    }

    ColumnLayout {
        visible: !editor.readOnly
        width: parent.width
        spacing: 10

        ColumnLayout {
            visible: editor.isTeam
            Layout.fillWidth: true
            Label { text: "Show on personal schedules"; font: Theme.labelLarge; color: Theme.onSurface }
            ComboBox {
                id: audienceBox
                objectName: "sessionEditorAudience"
                Layout.fillWidth: true
                textRole: "label"
                valueRole: "value"
                model: [{ value: "none", label: "Team schedule only" }, { value: "all", label: "Everyone in the team" },
                        { value: "selected", label: "Selected people" }]
                currentIndex: Math.max(0, indexOfValue(editor.audience))
                onActivated: editor.audience = currentValue
            }
            Repeater {
                model: editor.audience === "selected" ? editor.members : []
                delegate: CheckBox {
                    required property var modelData
                    text: modelData.name
                    checked: modelData.ticked
                    onClicked: editor.toggleParticipant(modelData.email) // qmllint disable unqualified
                }
            }
        }

        WorkspaceTextField {
            id: titleField
            objectName: "sessionEditorTitle"
            Layout.fillWidth: true
            placeholderText: "Title"
            Accessible.name: "Title"
            focus: true
        }
        Label {
            objectName: "sessionEditorError"
            visible: editor.errorText !== ""
            text: editor.errorText
            color: Theme.error
            font: Theme.bodySmall
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
        TextArea {
            id: descriptionField
            color: Theme.onSurface
            placeholderTextColor: Theme.onSurfaceVariant
            background: Rectangle { radius: 8; color: "transparent"; border.color: Theme.outline }
            objectName: "sessionEditorDescription"
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            placeholderText: "Description (optional) · What is planned for this session?"
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
        }
        TextArea {
            id: notesField
            color: Theme.onSurface
            placeholderTextColor: Theme.onSurfaceVariant
            background: Rectangle { radius: 8; color: "transparent"; border.color: Theme.outline }
            objectName: "sessionEditorNotes"
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            placeholderText: "Notes (optional) · Anything attendees should bring or prepare?"
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
        }
        WorkspaceTextField {
            id: locationField
            objectName: "sessionEditorLocation"
            Layout.fillWidth: true
            placeholderText: "Location"
            Accessible.name: "Location"
        }
        Label { text: "Attached job (optional)"; font: Theme.labelLarge; color: Theme.onSurface }
        ComboBox {
            objectName: "sessionEditorJob"
            Layout.fillWidth: true
            textRole: "title"
            valueRole: "id"
            model: editor.jobChoices
            currentIndex: Math.max(0, indexOfValue(editor.jobId))
            onActivated: editor.jobId = currentValue
        }
        Label { text: "Choose an unfinished job from your job list."; font: Theme.bodySmall; color: Theme.onSurfaceVariant }
        RowLayout {
            Layout.fillWidth: true
            WorkspaceButton { objectName: "sessionEditorDate"; variant: "outlined"; iconName: "calendar"; text: editor.dateText; Layout.fillWidth: true; onClicked: dialog.pickDate() }
            WorkspaceButton { objectName: "sessionEditorTime"; variant: "outlined"; text: editor.timeText; Layout.fillWidth: true; onClicked: dialog.pickTime() }
        }
        Label { text: "Duration"; font: Theme.labelLarge; color: Theme.onSurface }
        ComboBox {
            objectName: "sessionEditorDuration"
            Layout.fillWidth: true
            textRole: "label"
            valueRole: "value"
            model: editor.durationChoices
            currentIndex: Math.max(0, indexOfValue(editor.duration))
            onActivated: editor.duration = currentValue
        }
        Label { text: "Type"; font: Theme.labelLarge; color: Theme.onSurface }
        ComboBox {
            objectName: "sessionEditorType"
            Layout.fillWidth: true
            model: editor.typeChoices
            // A QStringList is a JavaScript array here; the linter of Qt 6.4 does not know its methods.
            currentIndex: Math.max(0, editor.typeChoices.indexOf(editor.type)) // qmllint disable type
            onActivated: editor.type = currentText
        }
        Label { text: "Who can see this?"; font: Theme.labelLarge; color: Theme.onSurface }
        ComboBox {
            objectName: "sessionEditorVisibility"
            Layout.fillWidth: true
            enabled: !editor.isTeam
            textRole: "label"
            valueRole: "value"
            model: editor.visibilityChoices
            currentIndex: Math.max(0, indexOfValue(editor.visibility))
            onActivated: editor.visibility = currentValue
        }
        Label { visible: editor.isNew; text: "Repeat from this day"; font: Theme.labelLarge; color: Theme.onSurface }
        ComboBox {
            id: repeatBox
            objectName: "sessionEditorRepeat"
            visible: editor.isNew
            Layout.fillWidth: true
            textRole: "label"
            valueRole: "value"
            model: [{ value: "none", label: "Does not repeat" }, { value: "daily", label: "Every day" },
                    { value: "weekly", label: "Every 1 week" }, { value: "fortnightly", label: "Every 2 weeks" },
                    { value: "monthly", label: "Every month" }, { value: "quarterly", label: "Every 3 months" }]
            currentIndex: Math.max(0, indexOfValue(editor.repeatRule))
            onActivated: editor.repeatRule = currentValue
        }
        WorkspaceButton {
            objectName: "sessionEditorUntil"
            visible: editor.isNew && editor.repeatRule !== "none"
            variant: "outlined"
            Layout.fillWidth: true
            text: "Repeat until " + editor.untilText
            onClicked: dialog.pickUntil()
        }
    }

    actions: [
        WorkspaceButton { objectName: "sessionEditorClose"; visible: editor.readOnly; text: "Close"; onClicked: dialog.done(undefined) },
        WorkspaceButton {
            objectName: "sessionEditorDelete"
            visible: !editor.readOnly && !editor.isNew
            enabled: !editor.busy
            variant: "text"
            text: "Delete"
            onClicked: dialog.remove()
        },
        WorkspaceButton { objectName: "sessionEditorCancel"; visible: !editor.readOnly; variant: "text"; text: "Cancel"; onClicked: dialog.done(undefined) },
        WorkspaceButton {
            objectName: "sessionEditorSave"
            visible: !editor.readOnly
            enabled: !editor.busy
            text: "Save block"
            onClicked: editor.save(titleField.text, descriptionField.text, notesField.text, locationField.text)
        }
    ]
    onOpened: if (!editor.readOnly) titleField.forceActiveFocus()
}
