import QtQuick
import Brelt

// One field of a list in the template designer: the row the list model gives, with the
// field editor loaded into it. The editor loads itself this way for every follow-up, to any
// depth.
Loader {
    id: row
    required property string recordId
    required property string fieldKey
    required property string label
    required property string type
    required property int typeIndex
    required property bool required
    required property string optionsText
    required property var headings
    required property int rowCount
    required property bool canAddColumn
    required property bool canAddRow
    required property bool canRemoveRow
    property TemplateEditorState editor: null
    property bool followUp: false

    objectName: "templateFieldRow-" + recordId
    Component.onCompleted: setSource("qrc:/qt/qml/Brelt/TemplateFieldEditor.qml", { row: row })
}
