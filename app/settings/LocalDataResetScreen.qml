import QtQuick
import QtQuick.Controls.Basic
import Brelt

// The whole window while a local data reset runs or still has to finish.
Rectangle {
    id: screen
    required property PellivaneAppModel app
    readonly property bool running: app.state.localResetInProgress
    objectName: "localDataResetScreen"
    color: Theme.canvas

    Column {
        anchors.centerIn: parent
        width: Math.min(540, screen.width - 48)
        spacing: 16

        BusyIndicator {
            visible: screen.running
            running: visible
            anchors.horizontalCenter: parent.horizontalCenter
            width: 44; height: 44
        }
        WorkspaceIcon {
            visible: !screen.running
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36; height: 36
            name: "warning"
            color: Theme.error
        }
        Text {
            objectName: "resetHeading"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: screen.running ? "Resetting workspace data…" : "Finish workspace reset"
            color: Theme.onSurface
            font: Theme.headlineSmall
        }
        Text {
            objectName: "resetText"
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: screen.running
                  ? "Removing local workspace records and recovery copies. Your account and sign-in are kept."
                  : screen.app.resetMessage
            color: Theme.onSurfaceVariant
            font: Theme.bodyMedium
            lineHeight: 1.3
        }
        WorkspaceButton {
            objectName: "resetRetry"
            visible: !screen.running
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Retry local reset"
            onClicked: screen.app.retryLocalReset()
        }
    }
}
