import QtQuick
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// One paper page of the filled form: the brand and the job's title, the template's name, the
// descriptions on a template's first page, the section's heading and its answered questions
// with their follow-ups indented under them. The sheet is white in both themes.
Rectangle {
    id: sheet
    property var page: ({})
    readonly property color ink: "#1F2421"
    readonly property color muted: "#6B716D"

    implicitHeight: Math.max(560, body.implicitHeight + 56)
    height: implicitHeight
    color: "#FFFFFF"
    border.width: 1
    border.color: "#D5D8D4"

    Rectangle { anchors.fill: parent; anchors.topMargin: 3; anchors.leftMargin: 2; z: -1; color: Qt.rgba(0, 0, 0, 0.10); radius: 2 }

    Column {
        id: body
        x: 28; y: 28
        width: parent.width - 56
        spacing: 10

        Row {
            width: parent.width
            Text { id: brand; textFormat: Text.PlainText; text: "Brelt"; color: sheet.muted; font.family: "Inter"; font.pixelSize: 10; font.bold: true; font.letterSpacing: 1.5 }
            Text {
                textFormat: Text.PlainText
                width: parent.width - brand.width
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideRight
                maximumLineCount: 1
                text: sheet.page.jobTitle || ""
                color: sheet.muted
                font.family: "Inter"; font.pixelSize: 10
            }
        }
        Rectangle { width: parent.width; height: 1; color: "#DADDD9" }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            wrapMode: Text.Wrap
            text: sheet.page.templateName || ""
            color: sheet.ink
            font.family: "Inter"; font.pixelSize: 17; font.bold: true
        }
        Repeater {
            model: sheet.page.descriptions || []
            delegate: Text {
                required property string modelData
                textFormat: Text.PlainText
                width: body.width // qmllint disable unqualified
                wrapMode: Text.Wrap
                text: modelData
                color: sheet.muted // qmllint disable unqualified
                font.family: "Inter"; font.pixelSize: 11
            }
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            wrapMode: Text.Wrap
            topPadding: 4
            text: sheet.page.heading || ""
            color: sheet.ink
            font.family: "Inter"; font.pixelSize: 13; font.bold: true
        }
        Repeater {
            model: sheet.page.fields || []
            delegate: Item {
                id: block
                required property var modelData
                readonly property int indent: 16 * modelData.depth
                width: body.width // qmllint disable unqualified
                height: fieldColumn.implicitHeight
                Rectangle { visible: block.modelData.depth > 0; x: block.indent - 8; width: 1.5; height: parent.height; color: "#C9CEC9" }
                Column {
                    id: fieldColumn
                    x: block.indent
                    width: parent.width - block.indent
                    spacing: 4
                    Text { textFormat: Text.PlainText; width: parent.width; wrapMode: Text.Wrap; text: block.modelData.label; color: sheet.ink; font.family: "Inter"; font.pixelSize: 10; font.bold: true } // qmllint disable unqualified
                    // A plain answer on an underlined line.
                    Column {
                        visible: block.modelData.kind === "value"
                        width: parent.width
                        spacing: 2
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: block.modelData.text || ""
                            color: block.modelData.blank ? "#9AA09C" : sheet.ink
                            font.family: "Inter"; font.pixelSize: 11; font.italic: block.modelData.blank === true
                        }
                        Rectangle { width: parent.width; height: 1; color: "#CDD1CD" }
                    }
                    // Yes and No boxes.
                    Row {
                        visible: block.modelData.kind === "checkbox"
                        spacing: 16
                        Repeater {
                            model: [{ text: "Yes", ticked: block.modelData.yes === true }, { text: "No", ticked: block.modelData.no === true }]
                            delegate: Row {
                                id: box
                                required property var modelData
                                spacing: 5
                                Rectangle {
                                    width: 11; height: 11
                                    anchors.verticalCenter: parent.verticalCenter
                                    border.width: 1; border.color: sheet.ink; color: "transparent" // qmllint disable unqualified
                                    Text { anchors.centerIn: parent; visible: box.modelData.ticked; text: "✕"; color: sheet.ink; font.pixelSize: 9 } // qmllint disable unqualified
                                }
                                Text { textFormat: Text.PlainText; text: box.modelData.text; color: sheet.ink; font.family: "Inter"; font.pixelSize: 11 } // qmllint disable unqualified
                            }
                        }
                    }
                    // A table: the headings, then the rows that hold text.
                    Column {
                        visible: block.modelData.kind === "table"
                        readonly property var headings: block.modelData.headings || []
                        readonly property real cellWidth: headings.length > 0 ? width / headings.length : width
                        id: tableColumn
                        width: parent.width
                        Row {
                            Repeater {
                                model: tableColumn.headings
                                delegate: Rectangle {
                                    required property string modelData
                                    width: tableColumn.cellWidth; height: headingText.implicitHeight + 10 // qmllint disable unqualified
                                    color: "#EEF1EE"; border.width: 0.5; border.color: "#C9CEC9"
                                    Text { id: headingText; textFormat: Text.PlainText; x: 5; y: 5; width: parent.width - 10; wrapMode: Text.Wrap; text: parent.modelData; color: sheet.ink; font.family: "Inter"; font.pixelSize: 10; font.bold: true } // qmllint disable unqualified
                                }
                            }
                        }
                        Repeater {
                            model: block.modelData.rows || []
                            delegate: Row {
                                id: previewRow
                                required property var modelData
                                readonly property real rowHeight: 22
                                Repeater {
                                    model: previewRow.modelData
                                    delegate: Rectangle {
                                        required property string modelData
                                        width: tableColumn.cellWidth; height: Math.max(previewRow.rowHeight, cellText.implicitHeight + 10) // qmllint disable unqualified
                                        color: "transparent"; border.width: 0.5; border.color: "#C9CEC9"
                                        Text { id: cellText; textFormat: Text.PlainText; x: 5; y: 5; width: parent.width - 10; wrapMode: Text.Wrap; text: parent.modelData; color: sheet.ink; font.family: "Inter"; font.pixelSize: 10 } // qmllint disable unqualified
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
