import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// The form dialog of one job: every attached template with its sections and the questions
// shown for the current answers, saved 700 ms after the last change. It closes only through
// its closing steps (a save first; the leave-unsaved question when that fails). Opened
// through JobDialogs.showJobTemplateForm.
WorkspaceDialog {
    id: dialog
    objectName: "jobFormDialog"
    property PellivaneState state: null
    property JobFormState form: null
    readonly property real windowHeight: parent ? parent.height : 800

    dialogWidth: form && form.showPreview ? 1180 : 880
    closePolicy: Popup.NoAutoClose

    function scrollTo(key) {
        for (let i = 0; i < rowRepeater.count; ++i) {
            const row = rowRepeater.itemAt(i)
            if (!row || row.answerKey !== key) continue
            glideTo(row.mapToItem(formColumn, 0, 0).y - 0.15 * scroll.height)
            return
        }
    }
    function glideTo(top) {
        const target = Math.max(0, Math.min(top, formColumn.height - scroll.height))
        if (WorkspaceMotion.disabled(Theme.disableAnimations, dialog.state !== null && dialog.state.settings.reduceMotion)) {
            scroll.contentY = target
        } else {
            glide.to = target
            glide.restart()
        }
    }
    // The check's result stands at the top of the form: bring it into view wherever the form
    // was scrolled to, once it has been laid out.
    function checkForm() {
        dialog.form.showValidation = true
        checkGlide.restart()
    }
    Timer { id: checkGlide; interval: 0; onTriggered: dialog.glideTo(issueBox.y) }
    function askToLeave() {
        const ask = JobDialogs.leaveUnsavedEditor(dialog.contentItem)
        // Dialogs come back typed as QObject; the linter of Qt 6.4 cannot see their signals.
        if (ask) ask.finished.connect((yes) => { // qmllint disable type
            dialog.form.leaveAnswered(yes === true)
            // Escape and Ctrl+S reach the form again.
            if (dialog.opened) frame.forceActiveFocus()
        })
        else dialog.form.leaveAnswered(false)
    }

    Connections {
        target: dialog.form
        function onCloseApproved() { dialog.done(undefined) }
        function onLeaveAsked() { dialog.askToLeave() }
        function onMessage(text) { formMessage.show(text, 5000) }
    }

    Item {
        id: frame
        width: parent.width
        implicitHeight: Math.max(320, Math.min(dialog.windowHeight * 0.62, 640)) - 60
        height: implicitHeight
        focus: true
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape) {
                dialog.form.requestClose()
                event.accepted = true
            } else if (event.key === Qt.Key_S && (event.modifiers & Qt.ControlModifier)) {
                dialog.form.saveNow()
                event.accepted = true
            }
        }

        // Heading row.
        RowLayout {
            id: header
            width: parent.width
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 40; Layout.preferredHeight: 40
                radius: 10
                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
                WorkspaceIcon { anchors.centerIn: parent; name: "checklist"; color: Theme.primary; width: 21; height: 21 }
            }
            Column {
                Layout.fillWidth: true
                spacing: 1
                Text { objectName: "jobFormHeading"; textFormat: Text.PlainText; text: dialog.form ? dialog.form.heading : ""; color: Theme.onSurface; font: Theme.titleLarge }
                Text { textFormat: Text.PlainText; width: parent.width; elide: Text.ElideRight; text: dialog.form ? dialog.form.jobTitle : ""; color: Theme.onSurface; font: Theme.bodyMedium }
                Text { objectName: "jobFormCaption"; textFormat: Text.PlainText; text: dialog.form ? dialog.form.caption : ""; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
            }
            WorkspaceButton {
                objectName: "jobFormPreviewToggle"
                variant: "outlined"
                iconName: "document"
                text: dialog.form && dialog.form.showPreview ? "Hide document preview" : "Preview document"
                onClicked: dialog.form.showPreview = !dialog.form.showPreview
            }
            MetaChip { visible: dialog.form !== null && dialog.form.readOnly; icon: "visibility"; text: "View only" }
            EditorSaveStatus {
                objectName: "jobFormSaveStatus"
                visible: dialog.form !== null && !dialog.form.readOnly
                autosave: dialog.form ? dialog.form.autosave : null
                idleLabel: "Saved"
            }
        }

        RowLayout {
            y: header.height + 14
            width: parent.width
            height: parent.height - y
            spacing: 16

            SmoothScroll {
                id: scroll
                objectName: "jobFormScroll"
                Layout.fillWidth: true
                Layout.fillHeight: true
                reduceMotion: dialog.state !== null && dialog.state.settings.reduceMotion
                contentHeight: formColumn.height
                NumberAnimation { id: glide; target: scroll; property: "contentY"; duration: 280; easing.type: Easing.OutCubic }

                Column {
                    id: formColumn
                    width: scroll.width - 14
                    spacing: 12

                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: dialog.form ? dialog.form.intro : ""
                        color: Theme.onSurfaceVariant
                        font: Theme.bodyMedium
                    }

                    // The form's problems, each a button to its question.
                    Rectangle {
                        id: issueBox
                        objectName: "jobFormIssues"
                        readonly property bool hasIssues: dialog.form !== null && dialog.form.issues.length > 0
                        readonly property color tone: hasIssues ? Theme.error : JobLooks.completionGreen(Theme.dark)
                        visible: dialog.form !== null && dialog.form.showValidation
                        width: parent.width
                        height: visible ? issueColumn.implicitHeight + 24 : 0
                        radius: 10
                        color: hasIssues ? Theme.errorContainer : Qt.rgba(tone.r, tone.g, tone.b, 0.12)
                        border.width: 1
                        border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.35)
                        Column {
                            id: issueColumn
                            x: 12; y: 12
                            width: parent.width - 24
                            spacing: 6
                            Row {
                                spacing: 8
                                WorkspaceIcon { name: issueBox.hasIssues ? "warning" : "check_circle"; color: issueBox.hasIssues ? Theme.onErrorContainer : issueBox.tone; width: 18; height: 18 }
                                Text {
                                    objectName: "jobFormIssueSummary"
                                    textFormat: Text.PlainText
                                    text: dialog.form ? dialog.form.issueSummary : ""
                                    color: issueBox.hasIssues ? Theme.onErrorContainer : issueBox.tone
                                    font: Theme.labelLarge
                                }
                            }
                            Flow {
                                width: parent.width
                                spacing: 6
                                Repeater {
                                    model: dialog.form ? dialog.form.issues : []
                                    delegate: WorkspaceButton {
                                        required property var modelData
                                        required property int index
                                        objectName: "jobFormIssue-" + index
                                        variant: "outlined"
                                        text: modelData.message
                                        onClicked: dialog.scrollTo(modelData.key) // qmllint disable unqualified
                                    }
                                }
                            }
                        }
                    }

                    Repeater {
                        id: rowRepeater
                        model: dialog.form ? dialog.form.rows : null
                        delegate: Item {
                            id: row
                            required property string recordId
                            required property string kind
                            required property string title
                            required property string text
                            required property var field
                            required property string answerKey
                            required property var value
                            required property int depth
                            required property var attachments
                            width: formColumn.width // qmllint disable unqualified
                            height: content.implicitHeight
                            Column {
                                id: content
                                x: row.depth * 18
                                width: parent.width - x
                                spacing: 8
                                // A template's heading.
                                Column {
                                    visible: row.kind === "template"
                                    width: parent.width
                                    topPadding: 8
                                    spacing: 2
                                    Text { textFormat: Text.PlainText; width: parent.width; wrapMode: Text.Wrap; text: row.title; color: Theme.onSurface; font: Theme.titleMedium }
                                    Text { visible: row.text !== ""; textFormat: Text.PlainText; width: parent.width; wrapMode: Text.Wrap; text: row.text; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
                                }
                                // Its reference attachments.
                                Column {
                                    visible: row.kind === "attachments"
                                    width: parent.width
                                    spacing: 6
                                    Text { textFormat: Text.PlainText; text: row.title; color: Theme.onSurfaceVariant; font: Theme.labelMedium }
                                    Flow {
                                        width: parent.width
                                        spacing: 6
                                        Repeater {
                                            model: row.attachments
                                            delegate: WorkspaceButton {
                                                required property var modelData
                                                variant: "outlined"
                                                iconName: modelData.icon
                                                text: modelData.name
                                                onClicked: { const problem = JobDialogs.openTemplateAttachment(dialog.state, modelData.id); if (problem !== "") formMessage.show(problem, 4000) }
                                            }
                                        }
                                    }
                                }
                                // A section's heading.
                                Rectangle {
                                    visible: row.kind === "section"
                                    width: parent.width
                                    height: visible ? sectionTitle.implicitHeight + 18 : 0
                                    radius: 8
                                    color: Theme.surfaceContainer
                                    Text { id: sectionTitle; textFormat: Text.PlainText; x: 12; y: 9; width: parent.width - 24; wrapMode: Text.Wrap; text: row.title; color: Theme.onSurface; font: Theme.titleSmall }
                                }
                                Text {
                                    visible: row.kind === "empty"
                                    textFormat: Text.PlainText
                                    text: row.text
                                    color: Theme.onSurfaceVariant
                                    font: Theme.bodySmall
                                }
                                Loader {
                                    active: row.kind === "field"
                                    visible: active
                                    width: parent.width
                                    sourceComponent: JobTemplateFieldInput {
                                        width: content.width // qmllint disable unqualified
                                        field: row.field // qmllint disable unqualified
                                        answerKey: row.answerKey // qmllint disable unqualified
                                        value: row.value // qmllint disable unqualified
                                        readOnly: dialog.form.readOnly // qmllint disable unqualified
                                        handlesFiles: true
                                        onChanged: (value) => dialog.form.setAnswer(answerKey, value)
                                        onPickFile: (path, name) => dialog.form.pickEvidence(answerKey, path, name)
                                    }
                                }
                            }
                        }
                    }
                    Item { width: 1; height: 8 }
                }
            }

            Loader {
                active: dialog.form !== null && dialog.form.showPreview
                visible: active
                Layout.preferredWidth: 430
                Layout.fillHeight: true
                sourceComponent: FilledTemplateWordPreview {
                    pages: dialog.form.previewPages // qmllint disable unqualified
                }
            }
        }

        MessageBar { id: formMessage; objectName: "jobFormMessage" }
    }

    actions: [
        WorkspaceButton {
            objectName: "jobFormCheck"
            visible: dialog.form !== null && !dialog.form.readOnly
            variant: "text"
            text: "Check form"
            onClicked: dialog.checkForm()
        },
        WorkspaceButton {
            objectName: "jobFormExport"
            variant: "text"
            iconName: "download"
            text: "Export document (.doc)"
            onClicked: WordDocumentExport.exportWordDocument(dialog.contentItem, dialog.form.exportTitle, dialog.form.markdown(), dialog.state)
        },
        WorkspaceButton {
            objectName: "jobFormClose"
            variant: dialog.form !== null && dialog.form.readOnly ? "filled" : "outlined"
            text: "Close"
            onClicked: dialog.form.requestClose()
        },
        WorkspaceButton {
            objectName: "jobFormDone"
            visible: dialog.form !== null && !dialog.form.readOnly
            text: "Done"
            onClicked: dialog.form.requestClose()
        }
    ]
    onOpened: frame.forceActiveFocus()
}
