import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The error box at the top of an inspector's footer: the message and "Dismiss". It is an
// alert for assistive technology, so a new message is announced.
Rectangle {
    id: box
    objectName: "team-inline-error"
    property string message: ""
    signal dismissed()

    implicitHeight: row.implicitHeight + 16
    radius: 6
    color: Theme.errorContainer
    border.color: Theme.error
    border.width: 1
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8
        Label {
            Layout.fillWidth: true
            text: box.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.onErrorContainer
            font.pixelSize: 13 * Theme.textScale
        }
        WorkspaceButton {
            objectName: "team-inline-error-dismiss"
            variant: "text"
            text: "Dismiss"
            onClicked: box.dismissed()
        }
    }
}
