import QtQuick
import Brelt

// A transient notice floating at the bottom of a screen, optionally with one action.
Rectangle {
    id: bar
    property ThemeData theme: Theme
    property string text: ""
    property string actionText: ""
    property bool persistent: false
    property real fixedWidth: 0
    readonly property bool shown: visible

    signal actionTriggered()

    function show(message, durationMs, action, keep) {
        text = message
        actionText = action || ""
        persistent = keep === true
        visible = true
        if (persistent) hideTimer.stop()
        else { hideTimer.interval = durationMs > 0 ? durationMs : 4000; hideTimer.restart() }
    }
    function hide() {
        hideTimer.stop()
        visible = false
    }

    visible: false
    z: 1000
    width: fixedWidth > 0 ? Math.min(fixedWidth, parent ? parent.width - 32 : fixedWidth)
                          : Math.min(row.implicitWidth + 32, parent ? parent.width - 32 : 560, 560)
    height: Math.max(48, label.implicitHeight + 28)
    radius: 11
    color: theme.inverseSurface
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 24

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: 16
        width: bar.width - 24
        spacing: 12
        Text {
            textFormat: Text.PlainText
            id: label
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - (action.visible ? action.width + row.spacing : 0) - 4
            text: bar.text
            wrapMode: Text.Wrap
            color: bar.theme.onInverseSurface
            font: bar.theme.bodyMedium
        }
        WorkspaceButton {
            id: action
            objectName: "messageBarAction"
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.actionText !== ""
            variant: "text"
            text: bar.actionText
            contentItem: Text {
                text: action.text
                font: action.font
                color: bar.theme.inversePrimary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: bar.actionTriggered()
        }
    }

    Timer {
        id: hideTimer
        onTriggered: bar.visible = false
    }
}
