import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The private note thread kept on this device with one team member. Nothing is sent: each
// note is stored under the member's id. The thread is read again after every send.
WorkspaceDialog {
    id: dialog
    objectName: "member-notes-dialog"
    property PellivaneState state: null
    // {id, name, email, role, status}; no initial value, so the one given at creation stays.
    property var member

    readonly property string memberId: member && member.id !== undefined ? member.id : ""
    readonly property string memberStatus: member && member.status !== undefined ? member.status : ""
    readonly property string memberName: member && member.name !== undefined ? member.name : ""
    property var thread: MemberDialogs.noteThread(dialog.state, dialog.memberId)

    dialogWidth: 600

    function send() {
        if (!MemberDialogs.sendNote(dialog.state, dialog.member, composer.text)) return
        composer.clear()
        dialog.thread = MemberDialogs.noteThread(dialog.state, dialog.memberId)
    }

    RowLayout {
        width: parent.width
        spacing: 12
        Avatar { name: dialog.memberName; size: 40 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: dialog.memberName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.onSurface
                font: Theme.titleMedium
            }
            Label {
                Layout.fillWidth: true
                text: "Private message · " + dialog.memberStatus
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.onSurfaceVariant
                font: Theme.bodySmall
            }
        }
        WorkspaceIconButton {
            objectName: "member-notes-close"
            iconName: "close"
            tooltip: "Close"
            onClicked: dialog.done(undefined)
        }
    }
    Item {
        width: parent.width
        height: 520 - 140
        EmptyState {
            anchors.centerIn: parent
            width: parent.width
            visible: dialog.thread.length === 0
            icon: "forum"
            title: "Start the conversation"
            text: "Messages here are separate from the team group chat."
        }
        ListView {
            highlightFollowsCurrentItem: false
            id: notes
            objectName: "member-notes-thread"
            anchors.fill: parent
            visible: dialog.thread.length > 0
            clip: true
            spacing: 8
            model: dialog.thread
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                id: note
                required property var modelData
                readonly property bool mine: modelData.mine === true
                width: notes.width // qmllint disable unqualified
                height: bubble.height
                Rectangle {
                    id: bubble
                    anchors.right: note.mine ? parent.right : undefined
                    anchors.left: note.mine ? undefined : parent.left
                    width: Math.min(430, Math.max(bodyText.implicitWidth, metaText.implicitWidth) + 24, note.width)
                    height: noteColumn.implicitHeight + 16
                    radius: 12
                    color: note.mine ? Theme.primaryContainer : Theme.surfaceContainerHighest
                    Column {
                        id: noteColumn
                        x: 12
                        y: 8
                        width: bubble.width - 24
                        spacing: 4
                        Text {
                            id: bodyText
                            width: parent.width
                            text: note.modelData.body
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: note.mine ? Theme.onPrimaryContainer : Theme.onSurface
                            font: Theme.bodyMedium
                        }
                        Text {
                            id: metaText
                            text: note.modelData.sender + " · " + note.modelData.time
                            textFormat: Text.PlainText
                            color: Theme.onSurfaceVariant
                            font.pixelSize: 9 * Theme.textScale
                        }
                    }
                }
            }
        }
    }
    Rectangle { width: parent.width; height: 1; color: Theme.outlineVariant }
    RowLayout {
        width: parent.width
        spacing: 8
        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(Math.max(composer.implicitHeight, 56), 100)
            TextArea {
                id: composer
                objectName: "member-notes-composer"
                placeholderText: MemberDialogs.composerHint(dialog.memberName)
                wrapMode: TextEdit.Wrap
                color: Theme.onSurface
                placeholderTextColor: Theme.onSurfaceVariant
                font: Theme.bodyMedium
                rightPadding: 32
                Accessible.name: placeholderText
                background: Rectangle {
                    radius: 6
                    color: Theme.surface
                    border.width: composer.activeFocus ? 2 : 1
                    border.color: composer.activeFocus ? Theme.primary : Theme.outlineVariant
                }
                Keys.onReturnPressed: (event) => {
                    if (event.modifiers & Qt.ShiftModifier) { event.accepted = false; return }
                    dialog.send()
                }
                WorkspaceIcon {
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    name: "visibility_off"
                    color: Theme.onSurfaceVariant
                }
            }
        }
        RoundButton {
            id: sendButton
            objectName: "member-notes-send"
            implicitWidth: 44
            implicitHeight: 44
            text: "\u2191"
            font.pixelSize: Math.round(20 * Theme.textScale)
            Accessible.name: "Send message"
            ToolTip.visible: hovered
            ToolTip.text: "Send message"
            palette.button: Theme.primary
            palette.buttonText: Theme.onPrimary
            onClicked: dialog.send()
        }
    }
}
