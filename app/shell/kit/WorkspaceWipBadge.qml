import QtQuick
import Brelt

// Marks a page as work in progress: a dot on the collapsed rail, a "WIP" pill otherwise.
Item {
    id: root
    property bool dotForm: false
    readonly property color tone: Theme.dark ? "#AFC8E8" : "#476991"
    objectName: dotForm ? "workspace-training-wip-dot" : "workspace-training-wip-badge"
    implicitWidth: dotForm ? 6 : label.implicitWidth + 14
    implicitHeight: dotForm ? 6 : label.implicitHeight + 6
    width: implicitWidth
    height: implicitHeight
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: root.dotForm ? 3 : 99
        color: root.dotForm ? root.tone : Qt.tint(Theme.surface, Qt.rgba(root.tone.r, root.tone.g, root.tone.b, 0.09))
        border.width: root.dotForm ? 0 : 1
        border.color: Qt.rgba(root.tone.r, root.tone.g, root.tone.b, 0.16)
    }
    Text {
        textFormat: Text.PlainText
        id: label
        visible: !root.dotForm
        anchors.centerIn: parent
        text: "WIP"
        color: root.tone
        font.family: Theme.labelSmall.family
        font.pixelSize: 10
        font.weight: 600
        font.letterSpacing: 0.3
    }
}
