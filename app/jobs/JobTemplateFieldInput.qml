import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// One question of a form, drawn by its type: a one-line or multi-line text, a Yes/No choice,
// a drop-down, an evidence file or a table of cells. It shows `value` and reports every edit
// through `changed` with the whole new answer; it stores nothing itself. The job form and the
// template designer's preview both use it.
Column {
    id: input
    property ThemeData theme: Theme
    // The question as its stored map: id, label, type, required, options, columns, rowCount.
    property var field: ({})
    property string answerKey: ""
    property var value
    property bool readOnly: false
    // Whether a chosen evidence file goes to `pickFile` (the job form keeps a Library copy)
    // instead of its name becoming the answer at once.
    property bool handlesFiles: false

    signal changed(var value)
    signal pickFile(string path, string name)

    readonly property string type: field && field.type ? field.type : "text"
    readonly property string label: (field && field.label !== undefined ? field.label : "") + (field && field.required ? " *" : "")
    readonly property string textValue: typeof value === "string" ? value : ""
    readonly property var options: field && field.options ? field.options : []

    objectName: "jobField-" + answerKey
    spacing: 8

    // The question's input decoration: a filled, borderless box with rounded corners that
    // shows a primary border while focused.
    component Decoration: Rectangle {
        property bool focused: false
        radius: 8
        color: Theme.surfaceContainerLow
        border.width: focused ? 1.25 : 0
        border.color: Theme.primary
    }

    Text {
        textFormat: Text.PlainText
        visible: input.type !== "file"
        width: input.width
        wrapMode: Text.Wrap
        text: input.label
        color: input.theme.onSurface
        font.family: input.theme.labelLarge.family
        font.pixelSize: input.theme.labelLarge.pixelSize
        font.weight: input.type === "table" ? Font.ExtraBold : input.type === "checkbox" ? Font.DemiBold : Font.Medium
    }

    // "text"
    TextField {
        id: lineField
        objectName: "jobFieldText-" + input.answerKey
        visible: input.type === "text"
        width: input.width
        readOnly: input.readOnly
        color: input.theme.onSurface
        font: input.theme.bodyMedium
        selectByMouse: true
        leftPadding: 12
        rightPadding: 12
        background: Decoration { implicitHeight: 44; focused: lineField.activeFocus }
        Component.onCompleted: text = input.textValue
        onTextEdited: input.changed(text)
    }

    // "paragraph" (5 to 8 lines) and every other free text (3 to 6 lines).
    TextArea {
        id: areaField
        readonly property int minLines: input.type === "paragraph" ? 5 : 3
        readonly property int maxLines: input.type === "paragraph" ? 8 : 6
        readonly property real lineHeight: fontMetrics.lineSpacing
        objectName: "jobFieldArea-" + input.answerKey
        visible: input.type !== "text" && input.type !== "checkbox" && input.type !== "dropdown" && input.type !== "file" && input.type !== "table"
        width: input.width
        height: Math.max(minLines * lineHeight, Math.min(maxLines * lineHeight, contentHeight)) + topPadding + bottomPadding
        readOnly: input.readOnly
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        color: input.theme.onSurface
        font: input.theme.bodyMedium
        selectByMouse: true
        background: Decoration { focused: areaField.activeFocus }
        FontMetrics { id: fontMetrics; font: input.theme.bodyMedium }
        Component.onCompleted: text = input.textValue
        onTextChanged: if (activeFocus && text !== input.textValue) input.changed(text)
    }

    Connections {
        target: input
        // An answer changed elsewhere reaches a text input only while nobody types in it.
        function onTextValueChanged() {
            if (!lineField.activeFocus && lineField.text !== input.textValue) lineField.text = input.textValue
            if (!areaField.activeFocus && areaField.text !== input.textValue) areaField.text = input.textValue
        }
    }

    // "checkbox": Yes and No.
    Row {
        visible: input.type === "checkbox"
        spacing: 8
        Repeater {
            model: [{ text: "Yes", answer: true }, { text: "No", answer: false }]
            delegate: Rectangle {
                id: chip
                required property var modelData
                readonly property bool selected: input.value === modelData.answer // qmllint disable unqualified
                objectName: "jobField" + modelData.text + "-" + input.answerKey
                width: chipText.implicitWidth + 32
                height: 34
                radius: 8
                color: selected ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.16) : "transparent"
                border.width: 1
                border.color: selected ? Theme.primary : Theme.outlineVariant
                Row {
                    anchors.centerIn: parent
                    spacing: 4
                    WorkspaceIcon { visible: chip.selected; name: "check"; color: Theme.primary; width: 15; height: 15; anchors.verticalCenter: parent.verticalCenter }
                    Text { id: chipText; textFormat: Text.PlainText; text: chip.modelData.text; color: Theme.onSurface; font: Theme.labelLarge; anchors.verticalCenter: parent.verticalCenter }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !input.readOnly // qmllint disable unqualified
                    cursorShape: Qt.PointingHandCursor
                    onClicked: if (!chip.selected) input.changed(chip.modelData.answer) // qmllint disable unqualified
                }
                Accessible.role: Accessible.RadioButton
                Accessible.name: input.label + " " + modelData.text // qmllint disable unqualified
                Accessible.checked: selected
            }
        }
    }

    // "dropdown": the answer shows only when it is one of the options.
    ComboBox {
        objectName: "jobFieldDropdown-" + input.answerKey
        visible: input.type === "dropdown"
        width: input.width
        enabled: !input.readOnly
        model: input.options
        currentIndex: typeof input.value === "string" ? input.options.indexOf(input.value) : -1
        displayText: currentIndex >= 0 ? currentText : ""
        onActivated: (index) => input.changed(input.options[index])
    }

    // "file": the evidence file's name.
    Rectangle {
        visible: input.type === "file"
        width: input.width
        height: fileRow.implicitHeight + 24
        radius: 11
        color: "transparent"
        border.width: 1
        border.color: input.theme.outlineVariant
        RowLayout {
            id: fileRow
            x: 12; y: 12
            width: parent.width - 24
            spacing: 10
            WorkspaceIcon { name: "file"; color: input.theme.primary; Layout.preferredWidth: 20; Layout.preferredHeight: 20 }
            Column {
                Layout.fillWidth: true
                spacing: 2
                Text { textFormat: Text.PlainText; width: parent.width; elide: Text.ElideRight; text: input.label; color: input.theme.onSurface; font.family: input.theme.labelLarge.family; font.pixelSize: input.theme.labelLarge.pixelSize; font.bold: true }
                Text {
                    objectName: "jobFieldFileName-" + input.answerKey
                    textFormat: Text.PlainText
                    width: parent.width
                    elide: Text.ElideMiddle
                    text: input.textValue.trim() !== "" ? input.textValue : "No evidence selected"
                    color: input.theme.onSurfaceVariant
                    font: input.theme.bodySmall
                }
            }
            WorkspaceButton {
                objectName: "jobFieldChooseFile-" + input.answerKey
                visible: !input.readOnly
                variant: "outlined"
                text: input.textValue.trim() !== "" ? "Replace" : "Choose file"
                onClicked: JobFormAnswers.chooseFile(input, input.label, function(path, name) {
                    if (input.handlesFiles && path !== "") input.pickFile(path, name)
                    else input.changed(name)
                })
            }
        }
    }

    // "table": fixed columns of 190 pixels, scrolling sideways.
    Flickable {
        id: tableScroll
        readonly property var headings: input.type === "table" ? JobFormAnswers.tableHeadings(input.field) : []
        readonly property int rows: input.type === "table" && input.field.rowCount > 0 ? input.field.rowCount : 0
        visible: input.type === "table"
        width: input.width
        height: visible ? grid.height + 2 : 0
        contentWidth: grid.width + 2
        contentHeight: height
        clip: true
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.horizontal: ScrollBar { policy: tableScroll.contentWidth > tableScroll.width ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
        Rectangle {
            x: 1; y: 1
            width: grid.width
            height: grid.height
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: input.theme.outlineVariant
        }
        Column {
            id: grid
            x: 1; y: 1
            Row {
                Repeater {
                    model: tableScroll.headings
                    delegate: Rectangle {
                        required property string modelData
                        width: 190; height: 38
                        color: Theme.surfaceContainer
                        border.width: 0.5
                        border.color: Theme.outlineVariant
                        Text { textFormat: Text.PlainText; anchors.fill: parent; anchors.margins: 10; verticalAlignment: Text.AlignVCenter; elide: Text.ElideRight; text: parent.modelData; color: Theme.onSurface; font: Theme.labelMedium }
                    }
                }
            }
            Repeater {
                model: tableScroll.rows
                delegate: Row {
                    id: tableRow
                    required property int index
                    Repeater {
                        model: tableScroll.headings.length // qmllint disable unqualified
                        delegate: TextField {
                            id: cell
                            required property int index
                            readonly property string stored: JobFormAnswers.tableCellValue(input.field, input.value, tableRow.index, index) // qmllint disable unqualified
                            objectName: "jobFieldCell-" + input.answerKey + "-" + tableRow.index + "-" + index // qmllint disable unqualified
                            width: 190; height: 40
                            readOnly: input.readOnly // qmllint disable unqualified
                            color: Theme.onSurface
                            font: Theme.bodyMedium
                            selectByMouse: true
                            background: Rectangle {
                                color: cell.activeFocus ? Theme.surfaceContainerLow : "transparent"
                                border.width: cell.activeFocus ? 1.25 : 0.5
                                border.color: cell.activeFocus ? Theme.primary : Theme.outlineVariant
                            }
                            Component.onCompleted: text = stored
                            onStoredChanged: if (!activeFocus && text !== stored) text = stored
                            onTextEdited: input.changed(JobFormAnswers.withTableCell(input.field, input.value, tableRow.index, index, text)) // qmllint disable unqualified
                        }
                    }
                }
            }
        }
    }
}
