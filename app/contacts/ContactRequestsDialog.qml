import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The incoming contact requests with their answers. An answer that went through closes the
// dialog; one that failed shows its sentence under its request, which stays listed.
WorkspaceDialog {
    id: dialog
    objectName: "contactRequestsDialog"
    required property ContactsScreenState page
    title: "Contact requests"
    dialogWidth: 520

    Connections {
        target: dialog.page
        function onAnswered() { if (dialog.opened) dialog.done(true) }
    }

    Repeater {
        model: dialog.page.requests
        delegate: Item {
            id: entry
            required property string avatarName
            required property string title
            required property string email
            required property string message
            required property string error
            required property int index
            width: parent ? parent.width : 0
            height: entryRow.implicitHeight + 8
            RowLayout {
                id: entryRow
                width: parent.width
                spacing: 12
                Avatar { name: entry.avatarName; size: 38; Layout.alignment: Qt.AlignTop }
                Column {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        width: parent.width
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        text: entry.title
                        color: Theme.onSurface
                        font: Theme.titleSmall
                    }
                    Text {
                        width: parent.width
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        text: entry.email
                        color: Theme.onSurfaceVariant
                        font: Theme.bodySmall
                    }
                    Text {
                        width: parent.width
                        visible: text !== ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        text: entry.message
                        color: Theme.onSurface
                        font: Theme.bodySmall
                    }
                    Text {
                        objectName: "contactRequestError-" + entry.index
                        width: parent.width
                        visible: text !== ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        text: entry.error
                        color: Theme.error
                        font: Theme.bodySmall
                    }
                }
                WorkspaceButton {
                    objectName: "contactRequestDecline-" + entry.index
                    variant: "text"
                    text: "Decline"
                    onClicked: dialog.page.answerRequest(entry.index, false) // qmllint disable unqualified
                }
                WorkspaceButton {
                    objectName: "contactRequestAccept-" + entry.index
                    text: "Accept"
                    onClicked: dialog.page.answerRequest(entry.index, true) // qmllint disable unqualified
                }
            }
        }
    }
}
