import QtQuick
import Brelt

// What shows when the workspace could not be loaded at start.
Rectangle {
    id: screen
    required property PellivaneAppModel app
    objectName: "startupFailure"
    color: Theme.canvas
    EmptyState {
        anchors.fill: parent
        icon: "warning"
        title: "Brelt could not open your workspace"
        text: screen.app.startupError
    }
}
