import QtQuick
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// Asks before a member's role and rights are saved, listing what changes; answers true only
// for "Save changes".
WorkspaceDialog {
    id: dialog
    objectName: "confirmMemberAccess"
    title: "Save access changes?"
    barrierDismissible: false
    property string memberName: ""
    property string teamName: ""
    // One line per change, as memberAccessChangeLines gives them. No initial value: the
    // dialog kit sets it before creation completes, and an initial list would replace it.
    property var changes

    WorkspaceLabel {
        width: parent.width
        wrapMode: Text.Wrap
        color: dialog.theme.onSurface
        font: dialog.theme.bodyMedium
        text: dialog.memberName + "’s access to " + dialog.teamName + " will change:"
    }
    Column {
        width: parent.width
        spacing: 6
        Repeater {
            model: dialog.changes ? dialog.changes.length : 0
            delegate: WorkspaceLabel {
                required property int index
                readonly property string line: dialog.changes[index] // qmllint disable unqualified
                objectName: "confirmMemberAccessLine" + index
                width: parent ? parent.width : 0
                wrapMode: Text.Wrap
                color: line.startsWith("Loses") ? dialog.theme.error : dialog.theme.onSurface // qmllint disable unqualified
                font: dialog.theme.bodyMedium // qmllint disable unqualified
                text: "•  " + line
            }
        }
    }
    actions: [
        WorkspaceButton { objectName: "confirmMemberAccessCancel"; variant: "text"; text: "Cancel"; onClicked: dialog.done(false) },
        WorkspaceButton { objectName: "confirmMemberAccessSave"; text: "Save changes"; onClicked: dialog.done(true) }
    ]
}
