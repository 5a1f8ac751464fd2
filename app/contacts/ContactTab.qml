import QtQuick
import Brelt

// One tab of a contact's profile.
Item {
    id: root
    property ThemeData theme: Theme
    property string label: ""
    property bool selected: false
    signal tapped()
    implicitWidth: text.implicitWidth
    implicitHeight: text.implicitHeight + 12
    Accessible.role: Accessible.PageTab
    Accessible.name: label
    Text {
        id: text
        textFormat: Text.PlainText
        text: root.label
        color: root.selected ? root.theme.primary : root.theme.onSurfaceVariant
        font.family: root.theme.bodyMedium.family
        font.pointSize: 13 * Theme.textScale
        font.weight: root.selected ? Font.ExtraBold : Font.Medium
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 2
        color: root.selected ? root.theme.primary : "transparent"
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
