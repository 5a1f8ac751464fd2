import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// The template designer: the one dialog in which a form template is created or changed. It
// saves its working copy a short while after every change; Close, Done and Escape flush
// the save first and ask before losing anything. Its result is the saved template's id.
WorkspaceDialog {
    id: dialog
    objectName: "templateEditor"
    property PellivaneState state: null
    property string templateId: ""
    dialogWidth: 920
    closePolicy: Popup.NoAutoClose
    result: ""
    readonly property TemplateEditorState workingCopy: editor

    TemplateEditorState {
        id: editor
        objectName: "templateEditorState"
        onLeaveQuestion: {
            const ask = WorkspaceDialogs.showWorkspaceDialog(leaveDialog, dialog.contentItem, {}, false)
            if (ask) ask["finished"].connect((yes) => {
                editor.answerLeave(yes === true)
                // Escape and Ctrl+S reach the designer again.
                if (dialog.opened) frame.forceActiveFocus()
            })
            else editor.answerLeave(false)
        }
        onCloseAllowed: dialog.done(editor.resultId())
        onReloaded: {
            nameField.text = editor.name
            descriptionField.text = editor.description
        }
    }
    Component.onCompleted: {
        editor.start(dialog.state, dialog.templateId)
        nameField.text = editor.name
        descriptionField.text = editor.description
    }
    Connections {
        target: dialog
        function onClosed() { editor.finish() }
    }
    onOpened: nameField.forceActiveFocus()

    Component { id: leaveDialog; LeaveUnsavedEditorDialog {} }

    // Escape and Ctrl+S from anywhere in the designer; keys the inputs leave come up here.
    Column {
        id: frame
        width: parent.width
        spacing: 12
        focus: true
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape) {
                editor.requestClose()
                event.accepted = true
            } else if (event.key === Qt.Key_S && (event.modifiers & Qt.ControlModifier)) {
                editor.saveNow()
                event.accepted = true
            }
        }

        // ---- Title -------------------------------------------------------------------------------
        RowLayout {
            width: parent.width
            spacing: 10
            WorkspaceIcon { name: "settings"; color: Theme.primary; implicitWidth: 22; implicitHeight: 22 }
            Text {
                objectName: "templateEditorHeading"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: editor.heading
                font: Theme.titleLarge
                color: Theme.onSurface
            }
            EditorSaveStatus {
                objectName: "templateEditorBadge"
                autosave: editor.autosave
                idleLabel: editor.idleLabel
            }
        }
        Column {
            width: parent.width
            spacing: 2
            Text { textFormat: Text.PlainText; text: "Template builder"; font: Theme.labelLarge; color: Theme.onSurface }
            Text {
                width: parent.width
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: "Change the reusable questions and layout. Existing Job answers stay unchanged."
                font: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
        }

        // ---- Toolbar -----------------------------------------------------------------------------
        RowLayout {
            width: parent.width
            spacing: 10
            Row {
                spacing: 0
                Repeater {
                    model: [{ mode: "build", label: "Questions & layout" }, { mode: "preview", label: "Try form preview" }]
                    delegate: Rectangle {
                        id: modeChoice
                        required property var modelData
                        required property int index
                        objectName: "templateEditorMode-" + modelData.mode
                        width: modeLabel.implicitWidth + 28
                        height: 36
                        radius: 6
                        color: editor.mode === modelData.mode ? Theme.secondaryContainer : "transparent" // qmllint disable unqualified
                        border.width: 1
                        border.color: Theme.outlineVariant
                        Text {
                            id: modeLabel
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: modeChoice.modelData.label
                            font: Theme.labelLarge
                            color: editor.mode === modeChoice.modelData.mode ? Theme.onSecondaryContainer : Theme.onSurface // qmllint disable unqualified
                        }
                        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: editor.mode = modeChoice.modelData.mode } // qmllint disable unqualified
                    }
                }
            }
            WorkspaceButton {
                id: startButton
                objectName: "templateEditorStartFrom"
                visible: editor.startChoices.length > 0
                text: "Start from existing"
                variant: "outlined"
                ToolTip.visible: hovered
                ToolTip.text: "Start from an existing template"
                ToolTip.delay: 500
                onClicked: startMenu.popup(startButton, 0, startButton.height)
                Menu {
                    id: startMenu
                    Repeater {
                        model: editor.startChoices
                        delegate: MenuItem {
                            required property var modelData
                            text: modelData.name
                            onTriggered: editor.startFrom(modelData.id) // qmllint disable unqualified
                        }
                    }
                }
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "templateEditorCounter"
                textFormat: Text.PlainText
                text: editor.counter
                font: Theme.labelMedium
                color: Theme.onSurfaceVariant
            }
        }

        // ---- Body --------------------------------------------------------------------------------
        Item {
            width: parent.width
            height: Math.min((dialog.parent ? dialog.parent.height : 800) * 0.62, 640)

            Flickable {
                id: buildScroll
                objectName: "templateEditorBuild"
                anchors.fill: parent
                visible: editor.mode === "build"
                clip: true
                contentHeight: buildForm.implicitHeight + 24
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                Column {
                    id: buildForm
                    width: buildScroll.width - 14
                    spacing: 12

                    Text { textFormat: Text.PlainText; text: "Template name"; font: Theme.labelLarge; color: Theme.onSurface }
                    WorkspaceTextField {
                        id: nameField
                        objectName: "templateEditorName"
                        width: parent.width
                        placeholderText: "Compliance review"
                        Accessible.name: "Template name"
                        onTextEdited: editor.setName(text)
                    }
                    Text { textFormat: Text.PlainText; text: "Description"; font: Theme.labelLarge; color: Theme.onSurface }
                    TextArea {
                        id: descriptionField
                        objectName: "templateEditorDescription"
                        width: parent.width
                        height: Math.min(Math.max(implicitHeight, 48), 96)
                        placeholderText: "Explain when this template should be used"
                        Accessible.name: "Description"
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        font: Theme.bodyMedium
                        color: Theme.onSurface
                        placeholderTextColor: Theme.onSurfaceVariant
                        background: Rectangle { radius: 6; color: Theme.surface; border.width: descriptionField.activeFocus ? 2 : 1; border.color: descriptionField.activeFocus ? Theme.primary : Theme.outlineVariant }
                        onTextChanged: if (activeFocus) editor.setDescription(text)
                    }
                    Text { textFormat: Text.PlainText; text: "Category"; font: Theme.labelLarge; color: Theme.onSurface }
                    ComboBox {
                        id: categoryBox
                        objectName: "templateEditorCategory"
                        width: Math.min(parent.width, 360)
                        Accessible.name: "Category"
                        model: editor.categoryChoices
                        // A working category that is not listed shows no current choice.
                        currentIndex: editor.categoryIndex
                        displayText: currentIndex < 0 ? "" : currentText
                        onActivated: (index) => editor.setCategory(editor.categoryChoices[index])
                    }

                    RowLayout {
                        width: parent.width
                        Text { Layout.fillWidth: true; textFormat: Text.PlainText; text: "Form sections"; font: Theme.titleSmall; color: Theme.onSurface }
                        WorkspaceButton { objectName: "templateEditorAddSection"; text: "Add section"; iconName: "add"; variant: "outlined"; onClicked: editor.addSection() }
                    }
                    Repeater {
                        model: editor.sections
                        delegate: TemplateSectionEditor {
                            width: buildForm.width // qmllint disable unqualified
                            editor: dialog.workingCopy // qmllint disable unqualified
                        }
                    }
                }
            }
            Loader {
                anchors.fill: parent
                active: editor.mode === "preview"
                sourceComponent: TemplateLivePreview {
                    objectName: "templateEditorPreview"
                    name: nameField.text // qmllint disable unqualified
                    description: descriptionField.text // qmllint disable unqualified
                    sectionsJson: editor.sectionsJson // qmllint disable unqualified
                }
            }
        }
    }

    actions: [
        WorkspaceButton { objectName: "templateEditorClose"; text: "Close"; variant: "text"; onClicked: editor.requestClose() },
        WorkspaceButton { objectName: "templateEditorDone"; text: "Done"; onClicked: editor.done() }
    ]
}
