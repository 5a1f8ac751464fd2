import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// A private contact card of a person met through teams: the teams shared with them (worked
// out once, when the card opens), a decorative availability preview, their address, and
// "Message privately", which opens the note thread over the card.
WorkspaceDialog {
    id: dialog
    objectName: "member-profile-dialog"
    property PellivaneState state: null
    // {id, name, email, role, status}; no initial value, so the one given at creation stays.
    property var member

    readonly property string memberName: member && member.name !== undefined ? member.name : ""
    readonly property string memberId: member && member.id !== undefined ? member.id : ""
    readonly property string memberRole: member && member.role !== undefined ? member.role : ""
    readonly property string memberStatus: member && member.status !== undefined ? member.status : ""
    readonly property string memberEmail: member && member.email !== undefined ? member.email : ""
    property var shared: []

    dialogWidth: 650
    Component.onCompleted: shared = MemberDialogs.sharedTeams(dialog.state, dialog.memberEmail)

    RowLayout {
        width: parent.width
        spacing: 12
        Avatar { name: dialog.memberName; size: 48 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "member-profile-name"
                Layout.fillWidth: true
                text: dialog.memberName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.onSurface
                font: Theme.titleLarge
            }
            Label {
                Layout.fillWidth: true
                text: dialog.memberRole + " · " +
                      dialog.memberStatus
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.onSurfaceVariant
                font: Theme.bodySmall
            }
        }
        WorkspaceIconButton {
            objectName: "member-profile-close"
            iconName: "close"
            tooltip: "Close"
            onClicked: dialog.done(undefined)
        }
    }
    Rectangle {
        width: parent.width
        height: lockRow.implicitHeight + 20
        radius: 8
        color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08)
        RowLayout {
            id: lockRow
            anchors.fill: parent
            anchors.margins: 10
            spacing: 8
            WorkspaceIcon { name: "visibility_off"; color: Theme.primary; Layout.preferredWidth: 18; Layout.preferredHeight: 18 }
            Label {
                objectName: "member-profile-shared-line"
                Layout.fillWidth: true
                text: MemberDialogs.sharedLine(dialog.shared.length)
                wrapMode: Text.Wrap
                color: Theme.onSurface
                font: Theme.bodyMedium
            }
        }
    }
    Eyebrow { text: "Shared weekly routine" }
    Label {
        width: parent.width
        text: "A compact availability preview—not private appointment details."
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
        font: Theme.bodySmall
    }
    MemberWeekPreview {
        width: parent.width
        height: 158
        memberId: dialog.memberId
    }
    Eyebrow { text: "Contact details" }
    RowLayout {
        width: parent.width
        spacing: 10
        WorkspaceIcon { name: "inbox"; color: Theme.onSurfaceVariant; Layout.preferredWidth: 20; Layout.preferredHeight: 20 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "member-profile-email"
                Layout.fillWidth: true
                text: dialog.memberEmail
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                color: Theme.onSurface
                font: Theme.bodyMedium
            }
            Label {
                objectName: "member-profile-connected"
                Layout.fillWidth: true
                text: "Connected through " + dialog.shared.join(", ")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
                font: Theme.bodySmall
            }
        }
    }
    actions: [
        WorkspaceButton {
            objectName: "member-profile-message"
            text: "Message privately"
            iconName: "forum"
            onClicked: MemberDialogs.showDirectMessage(dialog.contentItem, dialog.state, dialog.member)
        }
    ]
}
