import QtQuick
import QtQuick.Layouts
import Brelt

// A line of the context panel: an icon, a small label and its value.
RowLayout {
    id: item
    property string icon: "info"
    property string label: ""
    property string value: ""
    property string valueName: ""
    spacing: 12
    Rectangle {
        Layout.alignment: Qt.AlignTop
        width: 40
        height: 40
        radius: 10
        color: Theme.surfaceContainerHigh
        WorkspaceIcon {
            anchors.centerIn: parent
            name: item.icon
            color: Theme.primary
        }
    }
    Column {
        Layout.fillWidth: true
        spacing: 2
        WorkspaceText {
            width: parent.width
            text: item.label
            font: Theme.labelSmall
            color: Theme.onSurfaceVariant
        }
        WorkspaceText {
            objectName: item.valueName
            width: parent.width
            text: item.value
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Theme.bodyMedium
            color: Theme.onSurface
        }
    }
}
