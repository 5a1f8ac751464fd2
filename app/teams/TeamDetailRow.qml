import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// One labelled fact of an inspector: an icon, the label and the value (any item, given as
// the row's children; `text` makes a plain muted value). Below 310 text-scaled units the label
// stands above the value, else it takes a 110-wide column.
Item {
    id: row
    property string icon: "info"
    property string label: ""
    property string text: ""
    property bool divider: false
    default property alias value: valueColumn.data

    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1
    readonly property bool stacked: width / textScale < 310

    implicitHeight: body.implicitHeight + 24
    Accessible.role: Accessible.StaticText
    Accessible.name: label

    RowLayout {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 12
        spacing: 12
        WorkspaceIcon {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 20
            Layout.maximumWidth: 20
            Layout.preferredHeight: 20
            name: row.icon
            color: Theme.onSurfaceVariant
        }
        GridLayout {
            Layout.fillWidth: true
            columns: row.stacked ? 1 : 2
            rowSpacing: 5
            columnSpacing: 8
            Label {
                Layout.preferredWidth: row.stacked ? -1 : 110
                Layout.maximumWidth: row.stacked ? 100000 : 110
                Layout.fillWidth: row.stacked
                Layout.alignment: Qt.AlignTop | Qt.AlignLeft
                text: row.label
                wrapMode: Text.Wrap
                color: Theme.onSurface
                font.pixelSize: 14 * row.textScale
            }
            ColumnLayout {
                id: valueColumn
                Layout.fillWidth: true
                spacing: 4
                Label {
                    visible: row.text !== ""
                    Layout.fillWidth: true
                    text: row.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 14 * row.textScale
                }
            }
        }
    }
    Rectangle {
        visible: row.divider
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.outlineVariant
    }
}
