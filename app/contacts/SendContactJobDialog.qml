import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The Send a Job form with its review step; closes with true once the job was delivered.
WorkspaceDialog {
    id: dialog
    objectName: "contact-send-job"
    property SendContactJobState job: null
    title: job ? "Send a Job to " + job.peerName : ""
    dialogWidth: 520
    barrierDismissible: false
    closePolicy: job && job.sending ? Popup.NoAutoClose : Popup.CloseOnEscape

    Component { id: datePicker; DatePickerDialog {} }
    Component { id: reviewDialog; SendContactJobReviewDialog {} }

    function pickDue() {
        const picker = WorkspaceDialogs.showWorkspaceDialog(datePicker, dialog.contentItem,
            { start: job.pickerStart, first: job.pickerFirst, last: job.pickerLast })
        // Dialogs come back typed as QObject; the linter of Qt 6.4 cannot see their signals.
        if (picker) picker.finished.connect((value) => { if (value !== undefined) dialog.job.pickDueDate(value) }) // qmllint disable type
    }
    function review() {
        if (!job.canSend) return
        const shown = WorkspaceDialogs.showWorkspaceDialog(reviewDialog, dialog.contentItem,
            { heading: job.reviewTitle(), lines: job.reviewLines() })
        if (shown) shown.finished.connect((yes) => { if (yes === true) dialog.job.send() }) // qmllint disable type
    }

    Connections {
        target: dialog.job
        function onDelivered() { dialog.done(true) }
        function onFailed(sentence) { dialog.failureBar.show(sentence, 4000) }
    }
    Component.onCompleted: titleField.forceActiveFocus()

    ColumnLayout {
        width: parent.width
        spacing: 10
        WorkspaceTextField {
            id: titleField
            objectName: "contact-job-title"
            Layout.fillWidth: true
            placeholderText: "Job title"
            Accessible.name: "Job title"
            text: dialog.job ? dialog.job.title : ""
            onTextChanged: if (dialog.job && text !== dialog.job.title) dialog.job.title = text
        }
        TextArea {
            id: descriptionField
            objectName: "contact-job-description"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(Math.max(implicitHeight, 72), 110)
            placeholderText: "Description"
            placeholderTextColor: Theme.onSurfaceVariant
            color: Theme.onSurface
            font: Theme.bodyMedium
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            Accessible.name: "Description"
            background: Rectangle { radius: 6; color: Theme.surface; border.width: 1; border.color: Theme.outlineVariant }
            text: dialog.job ? dialog.job.description : ""
            onTextChanged: if (dialog.job && text !== dialog.job.description) dialog.job.description = text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            WorkspaceButton {
                objectName: "contact-job-due"
                variant: "outlined"
                iconName: "calendar"
                text: dialog.job ? dialog.job.dueButtonText : ""
                enabled: dialog.job !== null && !dialog.job.sending
                onClicked: dialog.pickDue()
            }
            Item { Layout.fillWidth: true }
            Label { text: "Priority"; color: Theme.onSurfaceVariant; font: Theme.labelLarge }
            WorkspaceComboBox {
                id: priorityBox
                objectName: "contact-job-priority"
                enabled: dialog.job !== null && !dialog.job.sending
                textRole: "label"
                valueRole: "value"
                model: [
                    { label: "Low", value: "low" },
                    { label: "Normal", value: "normal" },
                    { label: "High", value: "high" },
                    { label: "Urgent", value: "urgent" }
                ]
                Component.onCompleted: currentIndex = indexOfValue(dialog.job ? dialog.job.priority : "normal")
                onActivated: if (dialog.job) dialog.job.priority = currentValue
            }
        }
        WorkspaceTextField {
            id: priceField
            objectName: "contact-job-price"
            Layout.fillWidth: true
            placeholderText: "Optional price"
            Accessible.name: "Optional price"
            leftPadding: 28
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            text: dialog.job ? dialog.job.price : ""
            onTextChanged: if (dialog.job && text !== dialog.job.price) dialog.job.price = text
            Label { x: 10; anchors.verticalCenter: parent.verticalCenter; text: "\u00a3 "; color: Theme.onSurfaceVariant; font: Theme.bodyMedium }
        }
        TextArea {
            id: documentField
            objectName: "contact-job-document"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(Math.max(implicitHeight, 56), 110)
            placeholderText: "Starting Document \u2014 Optional brief or working notes"
            placeholderTextColor: Theme.onSurfaceVariant
            color: Theme.onSurface
            font: Theme.bodyMedium
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            Accessible.name: "Starting Document"
            background: Rectangle { radius: 6; color: Theme.surface; border.width: 1; border.color: Theme.outlineVariant }
            text: dialog.job ? dialog.job.documentText : ""
            onTextChanged: if (dialog.job && text !== dialog.job.documentText) dialog.job.documentText = text
        }
        Label {
            visible: dialog.job !== null && dialog.job.templates.length > 0
            text: "Templates"
            color: Theme.onSurface
            font: Theme.titleSmall
        }
        Repeater {
            model: dialog.job ? dialog.job.templates : []
            delegate: RowLayout {
                id: tile
                required property var modelData
                required property int index
                Layout.fillWidth: true
                spacing: 8
                CheckBox {
                    objectName: "contact-job-template-" + tile.index
                    enabled: !dialog.job.sending // qmllint disable unqualified
                    checked: tile.modelData.selected
                    onToggled: dialog.job.toggleTemplate(tile.modelData.id) // qmllint disable unqualified
                    Accessible.name: tile.modelData.name
                }
                Column {
                    Layout.fillWidth: true
                    WorkspaceLabel { text: tile.modelData.name; color: Theme.onSurface; font: Theme.bodyMedium }
                    WorkspaceLabel { text: tile.modelData.subtitle; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
                }
            }
        }
        InlineNotice {
            Layout.fillWidth: true
            icon: "info"
            text: "After acceptance, the recipient controls progress, templates and working content. You can monitor results without overwriting their work."
        }
        // Floats over the window, outside the dialog's column: it shows in the overlay the
        // dialog is in. Declared in the column, not on the dialog, so the overlay does not
        // take it for a part of the dialog stacked over every other one.
        MessageBar { id: failureBarItem; objectName: "contact-job-failure"; parent: dialog.parent }
    }

    readonly property MessageBar failureBar: failureBarItem

    actions: [
        WorkspaceButton {
            objectName: "contact-job-cancel"
            variant: "text"
            text: "Cancel"
            enabled: dialog.job !== null && !dialog.job.sending
            onClicked: dialog.done(false)
        },
        WorkspaceButton {
            objectName: "contact-job-send"
            iconName: "inbox"
            text: dialog.job && dialog.job.sending ? "Sending\u2026" : "Send Job"
            enabled: dialog.job !== null && !dialog.job.sending
            onClicked: dialog.review()
        }
    ]
}
