import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// The layout of a table question: its headings, edited in place, and the number of sample
// rows, up to 12 columns and 20 rows.
Column {
    id: table
    objectName: "templateTableEditor"
    property TemplateFieldRow row: null
    readonly property TemplateEditorState editor: row ? row.editor : null
    readonly property var headings: row ? row.headings : []
    readonly property int columnCount: headings.length
    spacing: 8

    Text { textFormat: Text.PlainText; text: "Table layout"; font: Theme.labelLarge; color: Theme.onSurface }
    Text {
        width: parent.width
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: "Edit the headings directly. Empty cells will be filled in on the job."
        font: Theme.bodySmall
        color: Theme.onSurfaceVariant
    }
    Flickable {
        width: parent.width
        height: grid.implicitHeight
        contentWidth: grid.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.horizontal: ScrollBar {}
        Column {
            id: grid
            Row {
                // Recreated only when the number of headings changes, so typing keeps focus.
                Repeater {
                    model: table.columnCount
                    delegate: Rectangle {
                        id: heading
                        required property int index
                        width: 185
                        height: 52
                        color: Theme.surfaceContainer
                        border.width: 1
                        border.color: Theme.outlineVariant
                        Component.onCompleted: headingField.text = table.headings[index] // qmllint disable unqualified
                        RowLayout {
                            anchors.fill: parent
                            anchors.margins: 4
                            spacing: 2
                            TextField {
                                id: headingField
                                objectName: "templateTableHeading-" + heading.index
                                Layout.fillWidth: true
                                Accessible.name: "Column " + (heading.index + 1)
                                placeholderText: "Column " + (heading.index + 1)
                                color: Theme.onSurface
                                font: Theme.labelLarge
                                background: Item {}
                                onTextEdited: table.editor.setTableHeading(table.row.fieldKey, heading.index, text) // qmllint disable unqualified
                            }
                            WorkspaceIconButton {
                                implicitWidth: 30
                                implicitHeight: 30
                                iconSize: 14
                                iconName: "close"
                                tooltip: "Remove column " + (heading.index + 1)
                                enabled: table.columnCount > 1 // qmllint disable unqualified
                                onClicked: table.editor.removeTableHeading(table.row.fieldKey, heading.index) // qmllint disable unqualified
                            }
                        }
                    }
                }
            }
            Repeater {
                model: table.row ? table.row.rowCount : 0
                delegate: Row {
                    id: sampleRow
                    required property int index
                    Repeater {
                        model: table.columnCount // qmllint disable unqualified
                        delegate: Rectangle {
                            id: cell
                            required property int index
                            width: 185
                            height: 42
                            color: "transparent"
                            border.width: 1
                            border.color: Theme.outlineVariant
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                x: 10
                                visible: cell.index === 0
                                textFormat: Text.PlainText
                                text: "Row " + (sampleRow.index + 1) // qmllint disable unqualified
                                font: Theme.bodySmall
                                color: Theme.onSurfaceVariant
                            }
                        }
                    }
                }
            }
        }
    }
    Row {
        spacing: 6
        WorkspaceButton {
            objectName: "templateTableAddColumn"
            text: "Add column"
            variant: "text"
            enabled: table.row ? table.row.canAddColumn : false
            onClicked: table.editor.addTableColumn(table.row.fieldKey)
        }
        WorkspaceButton {
            objectName: "templateTableAddRow"
            text: "Add row"
            variant: "text"
            enabled: table.row ? table.row.canAddRow : false
            onClicked: table.editor.addTableRow(table.row.fieldKey)
        }
        WorkspaceButton {
            objectName: "templateTableRemoveRow"
            text: "Remove last row"
            variant: "text"
            enabled: table.row ? table.row.canRemoveRow : false
            onClicked: table.editor.removeTableRow(table.row.fieldKey)
        }
    }
}
