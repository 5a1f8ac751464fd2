import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// One question of the template designer: its label, type and required flag, the options of
// a dropdown, the layout of a table, and a group of follow-up questions for each answer that
// can carry them. It holds nothing of its own: every change goes to the editor.
Rectangle {
    id: fieldEditor
    property TemplateFieldRow row: null
    readonly property TemplateEditorState editor: row ? row.editor : null
    readonly property string key: row ? row.fieldKey : ""

    objectName: "templateField-" + (row ? row.recordId : "")
    implicitHeight: body.implicitHeight + 24
    radius: 10
    color: Theme.surface
    border.width: 1
    border.color: Theme.outlineVariant

    Component.onCompleted: {
        labelField.text = row.label
        optionsField.text = row.optionsText
    }
    Connections {
        target: fieldEditor.row
        function onLabelChanged() {
            if (!labelField.activeFocus && labelField.text !== fieldEditor.row.label) labelField.text = fieldEditor.row.label
        }
    }

    Column {
        id: body
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 10

        RowLayout {
            width: parent.width
            spacing: 8
            WorkspaceTextField {
                id: labelField
                objectName: "templateFieldLabel"
                Layout.fillWidth: true
                placeholderText: "Question or field label"
                Accessible.name: "Question or field label"
                onTextEdited: fieldEditor.editor.setFieldLabel(fieldEditor.key, text)
            }
            ComboBox {
                id: typeBox
                objectName: "templateFieldType"
                Layout.preferredWidth: 170
                Accessible.name: "Field type"
                textRole: "label"
                valueRole: "type"
                model: TemplateTypes.typeList()
                // A stored type outside the list shows no current choice until one is picked.
                currentIndex: fieldEditor.row ? fieldEditor.row.typeIndex : -1
                displayText: currentIndex < 0 ? "" : currentText
                onActivated: fieldEditor.editor.setFieldType(fieldEditor.key, currentValue)
            }
            CheckBox {
                objectName: "templateFieldRequired"
                text: "Required"
                checked: fieldEditor.row ? fieldEditor.row.required : false
                onClicked: fieldEditor.editor.setFieldRequired(fieldEditor.key, checked)
            }
            WorkspaceIconButton {
                objectName: "templateFieldRemove"
                iconName: "close"
                tooltip: "Remove field"
                onClicked: fieldEditor.editor.removeField(fieldEditor.key)
            }
        }

        WorkspaceTextField {
            id: optionsField
            objectName: "templateFieldOptions"
            visible: fieldEditor.row && fieldEditor.row.type === "dropdown"
            width: parent.width
            placeholderText: "Approved, Needs work, Not applicable"
            Accessible.name: "Dropdown options"
            onTextEdited: fieldEditor.editor.setFieldOptions(fieldEditor.key, text)
        }

        Loader {
            width: parent.width
            active: fieldEditor.row !== null && fieldEditor.row.type === "table"
            sourceComponent: TemplateTableEditor { row: fieldEditor.row } // qmllint disable unqualified
        }

        Repeater {
            model: fieldEditor.editor ? fieldEditor.editor.branchRows(fieldEditor.key) : null
            delegate: Rectangle {
                id: branch
                required property string answer
                required property string listKey
                required property string countText
                property bool open: true
                objectName: "templateBranch-" + answer
                width: body.width // qmllint disable unqualified
                height: branchColumn.implicitHeight + 16
                radius: 8
                color: Theme.surfaceContainerLow
                border.width: 1
                border.color: Theme.outlineVariant
                Column {
                    id: branchColumn
                    x: 10
                    y: 8
                    width: parent.width - 20
                    spacing: 8
                    RowLayout {
                        width: parent.width
                        spacing: 6
                        WorkspaceIcon {
                            name: "expand_more"
                            implicitWidth: 18
                            implicitHeight: 18
                            color: Theme.onSurfaceVariant
                            rotation: branch.open ? 0 : -90
                        }
                        Text {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: "When " + branch.answer + " is selected"
                            elide: Text.ElideRight
                            font: Theme.labelLarge
                            color: Theme.onSurface
                        }
                        Text {
                            objectName: "templateBranchCount-" + branch.answer
                            textFormat: Text.PlainText
                            text: branch.countText
                            font: Theme.bodySmall
                            color: Theme.onSurfaceVariant
                        }
                        TapHandler { onTapped: branch.open = !branch.open }
                    }
                    Column {
                        visible: branch.open
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: fieldEditor.editor.fieldRows(branch.listKey) // qmllint disable unqualified
                            delegate: TemplateFieldRow {
                                width: branchColumn.width // qmllint disable unqualified
                                editor: fieldEditor.editor // qmllint disable unqualified
                                followUp: true
                            }
                        }
                        WorkspaceButton {
                            id: addFollowUp
                            objectName: "templateAddFollowUp-" + branch.answer
                            text: "Add follow-up"
                            iconName: "add"
                            variant: "text"
                            ToolTip.visible: hovered
                            ToolTip.text: "Add follow-up for " + branch.answer
                            ToolTip.delay: 500
                            onClicked: followMenu.popup(addFollowUp, 0, addFollowUp.height)
                            Menu {
                                id: followMenu
                                Repeater {
                                    model: TemplateTypes.followUpMenu()
                                    delegate: MenuItem {
                                        required property var modelData
                                        objectName: "templateAddFollowUp-" + modelData.type
                                        text: modelData.label
                                        onTriggered: fieldEditor.editor.addFollowUp(fieldEditor.key, branch.answer, modelData.type) // qmllint disable unqualified
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
