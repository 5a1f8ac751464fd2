import QtQuick
import QtQuick.Controls.Basic
import Brelt

// A small chip with a status or role word; with `dot` a pill that starts with a dot.
Rectangle {
    id: chip
    property string text: ""
    property bool dot: false
    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 12
    radius: dot ? 20 : 4
    color: Theme.surfaceContainerHighest
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Rectangle {
            visible: chip.dot
            anchors.verticalCenter: parent.verticalCenter
            width: 9
            height: 9
            radius: 4.5
            color: chip.text === "Active" ? "#2E7D4F" : Theme.onSurfaceVariant
        }
        Label {
            text: chip.text
            textFormat: Text.PlainText
            color: Theme.onSurface
            font.pixelSize: 12.5 * Theme.textScale
        }
    }
}
