import QtQuick
import QtQuick.Layouts
import Brelt

// A label and value line of the request inspector, from a row of its lines.
RowLayout {
    id: line
    required property string label
    required property string value
    spacing: 8
    Layout.topMargin: 7
    Layout.bottomMargin: 7
    WorkspaceLabel {
        Layout.preferredWidth: 76 * Theme.textScale
        Layout.alignment: Qt.AlignTop
        text: line.label
        wrapMode: Text.WordWrap
        color: Theme.onSurfaceVariant
        font.family: Theme.bodySmall.family
        font.pixelSize: Math.round(12 * Theme.textScale)
    }
    TextEdit {
        Layout.fillWidth: true
        readOnly: true
        selectByMouse: true
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        text: line.value
        color: Theme.onSurface
        selectionColor: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.35)
        font: Theme.bodyMedium
    }
}
