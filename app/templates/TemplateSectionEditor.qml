import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// One section of the template designer: its number, title, order and numbering, its fields
// and the "Add field" menu. It holds nothing of its own: every change goes to the editor.
Rectangle {
    id: section
    required property string recordId
    required property string title
    required property bool numbered
    required property int position
    required property bool canDelete
    required property bool canMoveUp
    required property bool canMoveDown
    property TemplateEditorState editor: null

    objectName: "templateSection-" + position
    implicitHeight: body.implicitHeight + 28
    radius: 12
    color: Theme.surfaceContainerLow
    border.width: 1
    border.color: Theme.outlineVariant

    Component.onCompleted: titleField.text = title
    onTitleChanged: if (!titleField.activeFocus && titleField.text !== title) titleField.text = title

    Column {
        id: body
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 10

        RowLayout {
            width: parent.width
            spacing: 8
            Rectangle {
                implicitWidth: 30
                implicitHeight: 30
                radius: 15
                color: Theme.primaryContainer
                Text {
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: section.position + 1
                    font: Theme.labelLarge
                    color: Theme.onPrimaryContainer
                }
            }
            WorkspaceTextField {
                id: titleField
                objectName: "templateSectionTitle-" + section.position
                Layout.fillWidth: true
                placeholderText: "Section title"
                Accessible.name: "Section title"
                onTextEdited: section.editor.setSectionTitle(section.recordId, text)
            }
            WorkspaceIconButton {
                iconName: "arrow_back"
                rotation: 90
                tooltip: "Move section up"
                enabled: section.canMoveUp
                onClicked: section.editor.moveSection(section.recordId, -1)
            }
            WorkspaceIconButton {
                iconName: "arrow_forward"
                rotation: 90
                tooltip: "Move section down"
                enabled: section.canMoveDown
                onClicked: section.editor.moveSection(section.recordId, 1)
            }
            WorkspaceIconButton {
                objectName: "templateSectionDuplicate-" + section.position
                iconName: "grid"
                tooltip: "Duplicate section"
                onClicked: section.editor.duplicateSection(section.recordId)
            }
            CheckBox {
                text: "Numbered"
                checked: section.numbered
                ToolTip.visible: hovered
                ToolTip.text: "Show section numbering"
                ToolTip.delay: 500
                onClicked: section.editor.setSectionNumbered(section.recordId, checked)
            }
            WorkspaceIconButton {
                objectName: "templateSectionDelete-" + section.position
                visible: section.canDelete
                iconName: "close"
                tooltip: "Delete section"
                onClicked: section.editor.deleteSection(section.recordId)
            }
        }

        Repeater {
            model: section.editor.fieldRows(section.recordId)
            delegate: TemplateFieldRow {
                width: body.width // qmllint disable unqualified
                editor: section.editor // qmllint disable unqualified
            }
        }

        WorkspaceButton {
            id: addField
            objectName: "templateSectionAddField-" + section.position
            text: "Add field"
            iconName: "add"
            variant: "text"
            ToolTip.visible: hovered
            ToolTip.text: "Add field"
            ToolTip.delay: 500
            onClicked: addMenu.popup(addField, 0, addField.height)
            Menu {
                id: addMenu
                objectName: "templateSectionAddMenu-" + section.position
                Repeater {
                    model: TemplateTypes.sectionMenu()
                    delegate: MenuItem {
                        required property var modelData
                        objectName: "templateAddField-" + modelData.type
                        text: modelData.label
                        onTriggered: section.editor.addField(section.recordId, modelData.type) // qmllint disable unqualified
                    }
                }
            }
        }
    }
}
