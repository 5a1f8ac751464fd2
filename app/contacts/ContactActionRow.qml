import QtQuick
import QtQuick.Layouts
import Brelt

// A contact action in the aside: icon, label and a chevron.
Rectangle {
    id: root
    property ThemeData theme: Theme
    property string icon: ""
    property string label: ""
    signal tapped()
    implicitHeight: 42
    radius: 8
    color: area.containsMouse ? theme.surfaceContainerLow : theme.surface
    border.width: 1
    border.color: theme.outlineVariant
    Accessible.role: Accessible.Button
    Accessible.name: label
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 10
        WorkspaceIcon { name: root.icon; color: root.theme.onSurfaceVariant; width: 18; height: 18 }
        Text {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: root.label
            color: root.theme.onSurface
            font.family: root.theme.bodyMedium.family
            font.pointSize: 12 * Theme.textScale
        }
        WorkspaceIcon { name: "arrow_forward"; color: root.theme.onSurfaceVariant; width: 14; height: 14 }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
