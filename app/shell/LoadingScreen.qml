import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Shown until the workspace has been loaded from the device.
Rectangle {
    objectName: "loadingScreen"
    color: Theme.canvas
    BusyIndicator {
        anchors.centerIn: parent
        running: true
        width: 44
        height: 44
    }
}
