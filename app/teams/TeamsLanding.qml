import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The Teams landing: heading with Join team and Create team, the search and role filter,
// the team cards with their count, and the information rail at the right (open only when
// the layout width is over 1050).
Item {
    id: landing
    objectName: "teams-landing"
    property PellivaneState state: null
    property TeamsScreenState screenState: null
    property ThemeData theme: Theme
    property real layoutWidth: width
    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1
    readonly property bool wideHeading: heading.width / textScale >= 660
    readonly property bool cardsShowMembers: (Window.width > 0 ? Window.width : width) / textScale >= 970

    Column {
        id: main
        width: parent.width
        // ---- Heading ----
        Item {
            id: heading
            x: 24
            width: parent.width - 48
            height: (landing.wideHeading ? Math.max(titleBlock.height, buttons.height) : titleBlock.height + 12 + buttons.height) + 40
            Column {
                id: titleBlock
                y: 20
                spacing: 4
                TeamTitle { objectName: "teams-landing-title"; text: "Teams"; size: 28 }
                Text {
                    textFormat: Text.PlainText
                    text: "Choose a workspace to continue."
                    color: landing.theme.onSurfaceVariant
                    font: landing.theme.bodyMedium
                }
            }
            Row {
                id: buttons
                x: landing.wideHeading ? heading.width - width : 0
                y: landing.wideHeading ? 20 + (titleBlock.height - height) / 2 : 20 + titleBlock.height + 12
                spacing: 10
                WorkspaceButton {
                    objectName: "teams-join"
                    variant: "outlined"
                    iconName: "arrow_forward"
                    text: "Join team"
                    onClicked: TeamDialogs.showJoinTeam(landing, landing.state)
                }
                WorkspaceButton {
                    objectName: "teams-create"
                    iconName: "add"
                    text: "Create team"
                    onClicked: TeamDialogs.showCreateTeam(landing, landing.state)
                }
            }
        }
        // ---- Search and filter ----
        Row {
            x: 24
            width: parent.width - 48
            height: 42
            spacing: 10
            TeamTabSearch {
                id: search
                key: "teams-landing-search"
                width: parent.width - filterButton.width - 10
                height: 42
                hint: "Search teams…"
                text: landing.screenState ? landing.screenState.teamQuery : ""
                onEdited: (value) => landing.screenState.teamQuery = value
            }
            WorkspaceButton {
                id: filterButton
                objectName: "teams-landing-filter"
                variant: "outlined"
                width: Math.max(142, implicitWidth)
                height: 42
                iconName: "expand_more"
                text: landing.screenState ? landing.screenState.teamRoleFilter : ""
                ToolTip.visible: hovered
                ToolTip.text: "Filter teams"
                ToolTip.delay: 500
                Accessible.description: "Filter teams"
                onClicked: roleMenu.popup(filterButton, 0, filterButton.height)
                Menu {
                    id: roleMenu
                    Repeater {
                        model: landing.screenState ? landing.screenState.teamRoleFilters : []
                        delegate: MenuItem {
                            required property string modelData
                            objectName: "teams-filter-" + modelData
                            text: modelData
                            checkable: true
                            checked: landing.screenState.teamRoleFilter === modelData // qmllint disable unqualified
                            onTriggered: landing.screenState.teamRoleFilter = modelData // qmllint disable unqualified
                        }
                    }
                }
            }
        }
        Item { width: 1; height: 16 }
        TeamTabLine { width: parent.width }
    }

    // ---- Cards and rail ----
    Item {
        id: lower
        y: main.height
        width: parent.width
        height: parent.height - y

        Item {
            id: listColumn
            width: parent.width - panel.width
            height: parent.height

            SmoothScroll {
                id: cards
                objectName: "teams-landing-cards"
                visible: landing.screenState && landing.screenState.landingCards.count > 0
                x: 24
                y: 16
                width: parent.width - 48
                height: parent.height - y - countBar.height
                contentWidth: width
                contentHeight: cardList.contentHeight
                reduceMotion: landing.state ? landing.state.settings.reduceMotion : false
                ListView {
                    highlightFollowsCurrentItem: false
                    id: cardList
                    width: cards.width
                    height: cards.height
                    interactive: false
                    contentY: cards.contentY
                    spacing: 10
                    model: landing.screenState ? landing.screenState.landingCards : null
                    delegate: TeamLandingCard {
                        width: cardList.width // qmllint disable unqualified
                        screenState: landing.screenState // qmllint disable unqualified
                        showMembers: landing.cardsShowMembers // qmllint disable unqualified
                    }
                }
            }
            Item {
                visible: !cards.visible
                anchors.fill: parent
                anchors.bottomMargin: countBar.height
                TeamTabEmpty {
                    objectName: "teams-landing-empty"
                    anchors.fill: parent
                    icon: landing.screenState && landing.screenState.landingFiltered ? "search" : "groups"
                    title: landing.screenState && landing.screenState.landingFiltered ? "No teams found" : "Your shared work starts here"
                    text: landing.screenState && landing.screenState.landingFiltered ? "Try another search or show all teams."
                                                                                      : "Create a team or join an existing workspace."
                    action: clearButton
                }
                WorkspaceButton {
                    id: clearButton
                    objectName: "teams-landing-clear"
                    visible: landing.screenState ? landing.screenState.landingFiltered : false
                    variant: "outlined"
                    text: "Clear filters"
                    onClicked: {
                        search.text = ""
                        landing.screenState.clearLandingFilters()
                    }
                }
            }
            Item {
                id: countBar
                anchors.bottom: parent.bottom
                width: parent.width
                height: 36
                TeamTabLine { width: parent.width }
                Text {
                    objectName: "teams-landing-count"
                    x: 24
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: landing.screenState ? landing.screenState.landingCountLabel : ""
                    color: landing.theme.onSurfaceVariant
                    font.family: landing.theme.bodySmall.family
                    font.pixelSize: landing.theme.caption.pixelSize
                }
            }
        }

        WorkspaceResizablePanel {
            id: panel
            objectName: "teams-landing-panel"
            anchors.right: parent.right
            height: parent.height
            panelId: "teams-landing-details"
            defaultWidth: 310
            minWidth: 280
            maxWidth: 430
            open: landing.layoutWidth > 1050
            reduceMotion: landing.state ? landing.state.settings.reduceMotion : false
            TeamsLandingRail {
                anchors.fill: parent
                screenState: landing.screenState
            }
        }
    }
}
