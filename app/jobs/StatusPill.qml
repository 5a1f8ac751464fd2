import QtQuick
import Brelt

// A job's status as a rounded label: "In progress", "Completed", else "Ready".
Rectangle {
    id: pill
    property ThemeData theme: Theme
    property string status: ""
    readonly property color tone: JobLooks.statusColor(status, theme.dark)

    objectName: "statusPill"
    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 8
    radius: height / 2
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.13)
    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: JobLooks.statusLabel(pill.status)
        color: pill.tone
        font.family: pill.theme.labelSmall.family
        font.pixelSize: pill.theme.detail.pixelSize
        font.bold: true
    }
}
