import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The frame of the team join and invite dialogs: a heading with its subtitle, the form, the
// error line, and Cancel with the send button. While sending, nothing closes it.
WorkspaceDialog {
    id: shell
    property string heading: ""
    property string subtitle: ""
    property string sendLabel: ""
    property bool sending: false
    property string errorText: ""
    default property alias form: formColumn.data
    signal sendRequested()

    dialogWidth: 480
    barrierDismissible: false
    closePolicy: sending ? Popup.NoAutoClose : Popup.CloseOnEscape

    RowLayout {
        width: parent.width
        spacing: 12
        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 40
            implicitHeight: 40
            radius: 20
            color: Theme.primaryContainer
            WorkspaceIcon {
                anchors.centerIn: parent
                width: 22
                height: 22
                name: "groups"
                color: Theme.onPrimaryContainer
                Text {
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.rightMargin: -6
                    anchors.topMargin: -8
                    text: "+"
                    font.bold: true
                    color: Theme.onPrimaryContainer
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: shell.heading
                wrapMode: Text.Wrap
                color: Theme.onSurface
                font: Theme.titleLarge
            }
            WorkspaceLabel {
                Layout.fillWidth: true
                visible: text !== ""
                text: shell.subtitle
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
                font: Theme.bodySmall
            }
        }
    }
    Column {
        id: formColumn
        width: parent.width
        spacing: 12
    }
    Label {
        objectName: "team-request-error"
        visible: shell.errorText !== ""
        width: parent.width
        text: shell.errorText
        wrapMode: Text.Wrap
        color: Theme.error
        font: Theme.bodyMedium
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }

    actions: [
        WorkspaceButton {
            objectName: "team-request-cancel"
            variant: "text"
            text: "Cancel"
            enabled: !shell.sending
            onClicked: shell.done(undefined)
        },
        WorkspaceButton {
            objectName: "team-request-send"
            iconName: "inbox"
            text: shell.sending ? "Sending\u2026" : shell.sendLabel
            enabled: !shell.sending
            onClicked: shell.sendRequested()
        }
    ]
}
