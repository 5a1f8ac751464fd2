import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// The look of an exported Word document, chosen beside a live preview of its first page.
// Closes with the chosen options (a map) through `finished`, or with nothing when cancelled
// or dismissed. Starts from the defaults every time it opens.
Popup {
    id: dialog
    objectName: "wordExportOptionsDialog"

    property string documentTitle: ""
    property var options: WordDocumentExport.defaultOptions()
    readonly property var look: WordDocumentExport.previewStyle(options)
    property var result: undefined

    signal finished(var result)

    function change(key, value) {
        var next = Object.assign({}, options)
        next[key] = value
        options = next
    }
    function choose() {
        result = options
        close()
    }
    function cancel() {
        result = undefined
        close()
    }

    modal: true
    dim: true
    focus: true
    padding: 22
    anchors.centerIn: parent
    width: Math.min(860, (parent ? parent.width : 860) - 32)
    height: Math.min(600, (parent ? parent.height : 600) - 32)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: finished(result)

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }
    enter: WorkspaceDialogEnter {}
    exit: WorkspaceDialogExit {}
    background: Rectangle { color: Theme.surface; radius: 14; border.color: Theme.outlineVariant; border.width: 1 }

    component Heading: Label {
        font.pixelSize: Math.round(13 * Theme.textScale)
        font.weight: Font.DemiBold
        color: Theme.onSurface
        Layout.topMargin: 6
    }
    component Choice: ColumnLayout {
        id: choice
        property string label
        property string key
        property var items: []
        property var values: items
        spacing: 4
        Layout.fillWidth: true
        Label { text: choice.label; font.pixelSize: Math.round(12 * Theme.textScale); color: Theme.onSurfaceVariant }
        ComboBox {
            objectName: "choice-" + choice.key
            Layout.fillWidth: true
            model: choice.items
            currentIndex: Math.max(0, choice.values.indexOf(dialog.options[choice.key])) // qmllint disable unqualified
            onActivated: index => dialog.change(choice.key, choice.values[index])
        }
    }
    component Toggle: Switch {
        id: toggle
        property string key
        objectName: "switch-" + key
        Layout.fillWidth: true
        checked: dialog.options[key] === true // qmllint disable unqualified
        onToggled: dialog.change(key, checked) // qmllint disable unqualified
    }

    contentItem: ColumnLayout {
        spacing: 16

        RowLayout {
            spacing: 10
            WorkspaceIcon { name: "document"; color: Theme.primary; width: 22; height: 22 }
            Label {
                objectName: "wordExportHeading"
                text: "Export document (.doc)"
                font.pixelSize: Math.round(19 * Theme.textScale)
                font.weight: Font.Bold
                color: Theme.onSurface
                Layout.fillWidth: true
            }
        }

        RowLayout {
            spacing: 22
            Layout.fillWidth: true
            Layout.fillHeight: true

            ScrollView {
                Layout.preferredWidth: 340
                Layout.fillHeight: true
                clip: true
                contentWidth: availableWidth

                ColumnLayout {
                    width: parent.width
                    spacing: 10

                    Heading { text: "Document style" }
                    Choice { label: "Style"; key: "preset"; items: ["Modern", "Classic", "Minimal"] }
                    RowLayout {
                        spacing: 10
                        Layout.fillWidth: true
                        Choice {
                            label: "Font"; key: "font"
                            items: ["Calibri", "Arial", "Georgia", "Times New Roman"]
                            Layout.preferredWidth: 2
                        }
                        Choice {
                            label: "Text size"; key: "bodySize"
                            items: ["10 pt", "11 pt", "12 pt", "13 pt"]
                            values: [10, 11, 12, 13]
                            Layout.preferredWidth: 1
                        }
                    }
                    Heading { text: "Page setup" }
                    RowLayout {
                        spacing: 10
                        Layout.fillWidth: true
                        Choice { label: "Paper"; key: "pageSize"; items: ["A4", "Letter"] }
                        Choice { label: "Orientation"; key: "orientation"; items: ["Portrait", "Landscape"] }
                    }
                    Choice { label: "Margins"; key: "margins"; items: ["Narrow", "Normal", "Wide"] }
                    Toggle { key: "titlePage"; text: "Separate title page" }
                    Toggle { key: "includeDate"; text: "Include export date" }
                    Toggle { key: "header"; text: "Document header" }
                    Toggle { key: "pageNumbers"; text: "Page numbers" }
                }
            }

            // The first page as it will print: a white sheet, on the theme's ground around it.
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: Theme.surfaceContainerHigh
                radius: 10

                Rectangle {
                    id: sheet
                    objectName: "wordExportPreview"
                    readonly property real ratio: dialog.look.landscape ? 0.72 : 1.38
                    anchors.centerIn: parent
                    height: Math.min(parent.height - 32, (parent.width - 32) * ratio)
                    width: height / ratio
                    color: "#ffffff"
                    border.color: "#d0ccc6"

                    Column {
                        anchors.fill: parent
                        anchors.margins: sheet.width * 0.09
                        spacing: 8

                        Text {
                            objectName: "previewHeader"
                            visible: dialog.look.showHeader
                            text: "Brelt"
                            font.pointSize: 8 * Theme.textScale
                            font.letterSpacing: 1.2
                            color: dialog.look.headerColour
                        }
                        Text {
                            objectName: "previewTitle"
                            textFormat: Text.PlainText
                            width: parent.width
                            text: dialog.documentTitle
                            font.family: dialog.look.fontFamily
                            font.pointSize: dialog.look.titlePointSize
                            font.bold: true
                            color: dialog.look.titleColour
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                        }
                        Rectangle { width: parent.width; height: 1; color: "#d9d6d1" }
                        Repeater {
                            model: 7
                            Rectangle {
                                required property int index
                                width: parent.width * (index % 3 === 2 ? 0.62 : 0.94)
                                height: Math.max(4, dialog.look.bodyPointSize * 0.6) // qmllint disable unqualified
                                radius: 2
                                color: "#e3e0dc"
                            }
                        }
                    }
                    Text {
                        objectName: "previewPageNumber"
                        visible: dialog.look.showPageNumber
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 10
                        text: "1"
                        font.pointSize: 8 * Theme.textScale
                        font.family: dialog.look.fontFamily
                        color: "#777777"
                    }
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10
            Button {
                objectName: "wordExportCancel"
                text: "Cancel"
                flat: true
                onClicked: dialog.cancel()
            }
            // The kit's filled button: its label reads on its colour in both themes.
            WorkspaceButton {
                objectName: "wordExportChoose"
                text: "Choose save location"
                iconName: "document"
                onClicked: dialog.choose()
            }
        }
    }
}
