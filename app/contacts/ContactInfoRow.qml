import QtQuick
import Brelt

// A labelled detail of a contact; the value can be selected and copied.
Row {
    id: root
    property ThemeData theme: Theme
    property string icon: ""
    property string label: ""
    property string value: ""
    // The label column grows with the text size, so a longer label never runs into its value.
    readonly property real labelWidth: 90 * Math.max(1, root.theme.textScale)
    spacing: 10
    bottomPadding: 18
    WorkspaceIcon { name: root.icon; color: root.theme.onSurfaceVariant; width: 19; height: 19 }
    Text {
        textFormat: Text.PlainText
        width: root.labelWidth
        text: root.label
        color: root.theme.onSurface
        font.family: root.theme.bodyMedium.family
        font.pointSize: 12 * root.theme.textScale
    }
    TextEdit {
        objectName: "contactInfo-" + root.label
        width: Math.max(0, root.width - root.labelWidth - 19 - 2 * root.spacing)
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        text: root.value
        color: root.theme.onSurfaceVariant
        font.family: root.theme.bodyMedium.family
        font.pointSize: 12 * root.theme.textScale
    }
}
