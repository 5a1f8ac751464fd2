import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The People tab of an open team: the heading with "Invite people", the owner's pending
// join requests, the search and the role and status filters, and the members' table with a
// menu on every row. Selecting a member shows the member inspector (`inspector`, which the
// attached workspace places beside or over the page). All logic is TeamPeopleState's.
// Given by TeamWorkspace: state, screenState, teamId, team, layoutWidth, isCurrentTab.
Item {
    id: tab
    objectName: "team-tab-content-3"
    property PellivaneState state: null
    property TeamsScreenState screenState: null
    property string teamId: ""
    property var team: ({})
    property real layoutWidth: width
    property bool isCurrentTab: false

    readonly property alias people: people
    // The member inspector while a listed member is selected and the inspector is open.
    readonly property Component inspector: Object.keys(people.inspector).length > 0 ? memberInspector : null

    TeamPeopleState {
        id: people
        state: tab.state
        screenState: tab.screenState
        active: tab.isCurrentTab
        onAccessSaved: (message) => TeamDialogs.notice(message, 4000)
        onInviteRequested: (teamId) => TeamDialogs.showInviteMember(tab, tab.state, teamId)
        onMessageRequested: (member) => MemberDialogs.showDirectMessage(tab, tab.state, member)
    }

    Component {
        id: memberInspector
        TeamMemberInspector {
            people: tab.people // qmllint disable unqualified
            screenState: tab.screenState // qmllint disable unqualified
            errorText: tab.screenState ? tab.screenState.errorNotice : "" // qmllint disable unqualified
            onCloseRequested: tab.screenState.closeAttachedDetails() // qmllint disable unqualified
            onDismissError: tab.screenState.dismissError() // qmllint disable unqualified
            // The job's own tab, with the job selected and its inspector open.
            onOpenJob: (jobId) => {
                tab.screenState.selectTeamTab(0)
                tab.screenState.selectedJobId = jobId
                tab.screenState.detailsOpen = true
            }
            onOpenSession: (sessionId) => WorkspaceIntents.openSession(sessionId)
            onMessageMember: (email) => tab.people.memberAction("message", email)
            onRemoveMember: (email) => tab.people.removeMember(email)
        }
    }

    TeamTabPage {
        id: page
        anchors.fill: parent
        screenState: tab.screenState

        heading: TeamTabHeading {
            title: "Team people"
            subtitle: people.subtitle
            TeamTabAction {
                objectName: "team-invite-people"
                visible: people.canInvite
                primary: true
                text: "Invite people"
                iconName: "add"
                enabled: people.inviteReason === ""
                ToolTip.visible: hovered
                ToolTip.text: people.inviteReason !== "" ? people.inviteReason : "Invite someone to this team"
                onClicked: people.invitePeople()
            }
        }

        Column {
            objectName: "team-join-requests"
            width: parent.width
            visible: people.joinRequests.length > 0
            bottomPadding: 12
            ListView {
                highlightFollowsCurrentItem: false
                width: parent.width
                height: Math.min(contentHeight, 150)
                clip: true
                interactive: contentHeight > height
                model: people.joinRequests
                delegate: RowLayout {
                    id: request
                    required property var modelData
                    required property int index
                    objectName: "team-join-request-" + index
                    width: ListView.view.width
                    spacing: 12
                    WorkspaceIcon { name: "person"; color: Theme.primary; Layout.preferredWidth: 18; Layout.preferredHeight: 18 }
                    Label {
                        Layout.fillWidth: true
                        text: request.modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.onSurface
                        font: Theme.bodyMedium
                    }
                    WorkspaceButton {
                        objectName: "team-join-request-approve-" + request.index
                        variant: "text"
                        text: "Approve request"
                        onClicked: people.approveRequest(request.modelData.id) // qmllint disable unqualified
                    }
                }
            }
        }

        TeamTabFilters {
            width: parent.width
            widths: [148, 164]
            search: TeamTabSearch {
                hint: "Search team members\u2026"
                key: "team-member-search"
                objectName: "team-member-search"
                text: tab.screenState ? tab.screenState.memberQuery : ""
                onEdited: (text) => people.setMemberQuery(text)
            }
            filters: [
                TeamTabDropdown {
                    objectName: "team-member-role-filter"
                    dropdownId: "team-member-role-filter"
                    value: tab.screenState ? tab.screenState.memberRoleFilter : "All roles"
                    options: people.roleFilters
                    onChosen: (option) => people.setMemberRoleFilter(option)
                },
                TeamTabDropdown {
                    objectName: "team-member-status-filter"
                    dropdownId: "team-member-status-filter"
                    value: tab.screenState ? tab.screenState.memberStatusFilter : "All statuses"
                    options: people.statusFilters
                    onChosen: (option) => people.setMemberStatusFilter(option)
                }
            ]
        }
        Item { width: 1; height: 16 }

        fill: TeamTabTable {
            id: table
            screenState: tab.screenState
            highContrast: tab.state ? tab.state.settings.highContrast : false
            model: people.rows
            tableId: "team-people"
            rowHeight: 68
            minWidth: 880
            columns: [29, 17, 16, 19, 18]
            headers: ["Name", "Role", "Status", "Assigned work", "Joined"]
            isSelected: function(rowIndex, row) { return row.selected === true }
            onTapped: (rowIndex, row) => people.selectMember(row.email)
            // One cell builds only its own column's content.
            cell: Component {
                Loader {
                    id: cell
                    property var row
                    property int rowIndex
                    property int column
                    sourceComponent: [nameCell, roleCell, statusCell, workCell, joinedCell][column]
                    Component {
                        id: nameCell
                        // Positioners, not layouts: rows are built while scrolling.
                        Item {
                            implicitHeight: 44
                            TeamTabAvatar {
                                id: avatar
                                anchors.verticalCenter: parent.verticalCenter
                                size: 44
                                avatar: tab.screenState ? tab.screenState.memberAvatar(tab.teamId, cell.row.email) : ({}) // qmllint disable unqualified
                            }
                            Column {
                                anchors.left: avatar.right
                                anchors.leftMargin: 12
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                TeamTabText { width: parent.width; text: cell.row.name; primary: true; font.weight: Font.Medium } // qmllint disable unqualified
                                TeamTabText { width: parent.width; text: cell.row.emailLabel } // qmllint disable unqualified
                            }
                        }
                    }
                    Component { id: roleCell; TeamTabText { text: cell.row.role } } // qmllint disable unqualified
                    Component {
                        id: statusCell
                        Item {
                            implicitHeight: chip.implicitHeight
                            TeamTabStatus {
                                id: chip
                                word: cell.row.status // qmllint disable unqualified
                                dot: true
                                highContrast: tab.state ? tab.state.settings.highContrast : false // qmllint disable unqualified
                            }
                        }
                    }
                    Component { id: workCell; TeamTabText { text: cell.row.work } } // qmllint disable unqualified
                    Component {
                        id: joinedCell
                        Text {
                            text: "\u2014"
                            color: Theme.onSurfaceVariant
                            font.pixelSize: Math.round(14 * Theme.textScale)
                            HoverHandler { id: joinedHover }
                            ToolTip.visible: joinedHover.hovered
                            ToolTip.text: "The membership record does not contain a joined date."
                        }
                    }
                }
            }
            trailing: Component {
                WorkspaceIconButton {
                    id: menuButton
                    property var row
                    property int rowIndex
                    objectName: "team-member-menu-" + rowIndex
                    iconName: "menu"
                    tooltip: "Manage " + (row ? row.name : "")
                    onClicked: {
                        const items = people.memberMenu(row.email)
                        const menu = rowMenu.createObject(menuButton, { email: row.email, entries: items })
                        menu.open()
                    }
                }
            }
            empty: Component {
                TeamTabEmpty {
                    icon: "people"
                    title: people.hasMembers ? "No people match these filters" : "No team members yet" // qmllint disable unqualified
                    text: people.hasMembers ? "Try a different name, role or status." : "Invite people to collaborate in this team." // qmllint disable unqualified
                    action: people.hasMembers ? clearButton : null // qmllint disable unqualified
                    TeamTabAction {
                        id: clearButton
                        objectName: "team-member-clear-filters"
                        visible: people.hasMembers // qmllint disable unqualified
                        text: "Clear filters"
                        iconName: "close"
                        onClicked: people.clearFilters() // qmllint disable unqualified
                    }
                }
            }
        }
    }

    Component {
        id: rowMenu
        Menu {
            id: menu
            objectName: "team-member-menu"
            // By its button rather than wherever the pointer is, right-aligned with it, and above
            // it when the window has no room below (the last rows); the margins keep it inside
            // the window's width.
            margins: 8
            x: parent ? parent.width - width : 0
            y: parent && parent.mapToItem(null, 0, parent.height).y + height + margins > parent.Window.height
               ? -height : (parent ? parent.height : 0)
            property string email: ""
            property var entries: []
            onClosed: destroy()
            Instantiator {
                model: menu.entries
                delegate: MenuItem {
                    required property var modelData
                    objectName: "team-member-menu-" + modelData.value
                    text: modelData.label
                    onTriggered: people.memberAction(modelData.value, menu.email) // qmllint disable unqualified
                }
                onObjectAdded: (index, object) => menu.insertItem(index, object)
                onObjectRemoved: (index, object) => menu.removeItem(object)
            }
        }
    }
}
