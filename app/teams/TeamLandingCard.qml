import QtQuick
import QtQuick.Controls.Basic
import Brelt

// One team on the landing: avatar, name and description, members and role on wide windows,
// and the options menu; a tap opens the team at its last tab.
AbstractButton {
    id: card
    property ThemeData theme: Theme
    property TeamsScreenState screenState: null
    property bool showMembers: true
    required property string recordId
    required property string title
    required property string description
    required property string initials
    required property string members
    required property string role
    required property bool owner

    objectName: "team-card-" + recordId
    height: 78
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: title
    onClicked: screenState.openTeam(recordId, -1)

    background: Rectangle {
        radius: 12
        readonly property color sheet: TeamTabKit.teamSurface(card.theme.dark, card.theme.surface)
        color: card.hovered ? Qt.tint(sheet, card.theme.hoverOverlay) : sheet
        border.width: 1
        border.color: card.theme.outlineVariant
    }
    contentItem: Item {
        TeamAvatar {
            id: avatar
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            size: 46
            initials: card.initials
        }
        Column {
            anchors.left: avatar.right
            anchors.leftMargin: 14
            anchors.right: meta.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Text {
                objectName: "team-card-title"
                width: parent.width
                textFormat: Text.PlainText
                text: card.title
                elide: Text.ElideRight
                color: card.theme.onSurface
                font.family: card.theme.titleMedium.family
                font.pixelSize: Math.round(16 * Theme.textScale)
                font.weight: 600
            }
            Text {
                objectName: "team-card-description"
                width: parent.width
                textFormat: Text.PlainText
                text: card.description
                elide: Text.ElideRight
                color: card.theme.onSurfaceVariant
                font.family: card.theme.bodyMedium.family
                font.pixelSize: Math.round(13 * Theme.textScale)
            }
        }
        Row {
            id: meta
            anchors.right: optionsButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            visible: card.showMembers
            width: visible ? implicitWidth : 0
            WorkspaceIcon { name: "people"; color: card.theme.onSurfaceVariant; width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter }
            Text {
                objectName: "team-card-members"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: card.members
                color: card.theme.onSurfaceVariant
                font: card.theme.bodySmall
            }
            TeamRoleBadge { objectName: "team-card-role"; anchors.verticalCenter: parent.verticalCenter; text: card.role }
        }
        WorkspaceIconButton {
            id: optionsButton
            objectName: "team-card-options"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            iconName: "menu"
            Accessible.name: "Options for " + card.title
            onClicked: menu.popup(optionsButton, 0, optionsButton.height)
            // The team's name is record text: shown plain.
            WorkspaceToolTip {
                visible: optionsButton.hovered
                text: "Options for " + card.title
                delay: 500
            }
        }
        TeamSettingsMenu {
            id: menu
            people: true
            owner: card.owner
            onChosen: (action) => card.screenState.landingCardAction(card.recordId, action)
        }
    }
}
