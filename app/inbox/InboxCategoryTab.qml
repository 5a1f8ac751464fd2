import QtQuick
import Brelt

// One tab of the category row: label, count, and an accent underline when selected.
Item {
    id: tab
    property string category: ""
    property string label: ""
    property int count: 0
    property bool selected: false
    signal tapped()

    objectName: "inbox-category-" + category
    implicitWidth: row.implicitWidth + 24
    implicitHeight: 44
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: label + (count > 0 ? ", " + count : "")
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: tapped()
    Keys.onReturnPressed: tapped()
    Keys.onSpacePressed: tapped()

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        WorkspaceLabel {
            text: tab.label
            color: tab.selected ? Theme.onSurface : Theme.onSurfaceVariant
            font.family: Theme.labelLarge.family
            font.pixelSize: Math.round(13 * Theme.textScale)
            font.weight: tab.selected ? Font.DemiBold : Font.Medium
        }
        WorkspaceLabel {
            visible: tab.count > 0
            anchors.verticalCenter: parent.verticalCenter
            text: "" + tab.count
            color: Theme.onSurfaceVariant
            font: Theme.bodySmall
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 2
        color: tab.selected ? Theme.primary : "transparent"
    }
    Rectangle {
        anchors.fill: parent
        color: tapArea.containsMouse ? Theme.hoverOverlay : "transparent"
        border.width: tab.activeFocus ? 2 : 0
        border.color: Theme.primary
    }
    MouseArea {
        id: tapArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tab.tapped()
    }
}
