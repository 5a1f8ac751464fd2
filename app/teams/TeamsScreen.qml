import QtQuick
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The Teams page. Without an open team it shows the landing (teams and what needs
// attention); with one, the team's workspace (header, tab strip, tab pages). All changing
// state lives in `screenState` (TeamsScreenState), which tab pages receive and write.
//
// Interface for tab pages: TeamWorkspace loads one file per tab by id (TeamJobsTab,
// TeamScheduleTab, TeamDocumentsTab, TeamPeopleTab, TeamChatTab), each given
//   state: PellivaneState, screenState: TeamsScreenState, teamId: string (the page's team),
//   team: var (the open team's summary, see TeamsScreenState.team), layoutWidth: real
//   (available width divided by the text scale), isCurrentTab: bool.
// Actions that can fail run through the state's `run` (C++), so their sentence reaches the
// notice shown here (`screenState.errorNotice`).
Item {
    id: screen
    objectName: "teamsScreen"

    property PellivaneState state: null
    property ThemeData theme: Theme
    // Set by the shell; the page's timers keep running while it is hidden.
    property bool isCurrentPage: true

    readonly property alias screenState: teams
    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1
    // The layout width: the available width (at least 600) over the text scale within 1..1.4.
    readonly property real layoutWidth: Math.max(width, 600) / Math.min(Math.max(textScale, 1), 1.4)

    TeamsScreenState {
        id: teams
        state: screen.state
        window: screen.Window.window
    }

    // A search team result (or a notification) selects a team and shows this page: the
    // landing then offers it under "Continue working".
    Connections {
        target: WorkspaceIntents
        function onOpenTeam(teamId) { if (teams.teamOpen) teams.closeTeam() }
    }

    Connections {
        target: teams
        function onConfirmRequested(requestId, title, message) {
            const dialog = WorkspaceDialogs.showWorkspaceDialog(confirmDialog, screen,
                                                                 { title: title, message: message })
            if (!dialog) { teams.answerConfirm(requestId, false); return }
            screen.afterwards(dialog, function(result) { teams.answerConfirm(requestId, result === true) })
        }
        function onManageTeamRequested(teamId) {
            // A plain object: the linter reads the map as a type without these keys.
            const info = Object.assign({}, teams.team)
            WorkspaceDialogs.showWorkspaceDialog(manageDialog, screen,
                                                 { screenState: teams, teamId: teamId,
                                                   initialName: info.name ?? "",
                                                   initialDescription: info.description ?? "" }, false)
        }
    }

    // The open workspace's current inspector (the loaded item is untyped here).
    function workspaceInspector(item) { return item && item.currentInspector ? item.currentInspector : null }

    // The dialogs come back typed as QObject, whose own `finished` the linter of Qt 6.4
    // cannot see; it is looked up by name.
    function afterwards(dialog, step) {
        if (dialog) dialog["finished"].connect(step)
    }

    Component { id: confirmDialog; TeamConfirmDialog {} }
    Component { id: manageDialog; ManageTeamDialog {} }

    // The page's own sheet, so the page reads the same wherever it is shown.
    InboxPageSurface {
        anchors.fill: parent
        fullBleed: true
        child: scroller
    }

    // The content at the layout width inside a sideways scroll when the page is narrower than 600.
    Flickable {
        id: scroller
        contentWidth: Math.max(width, 600)
        contentHeight: height
        interactive: width < 600
        clip: width < 600
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.HorizontalFlick

        WorkspacePageTransition {
            id: body
            objectName: "teams-body"
            width: scroller.contentWidth
            height: scroller.height
            transitionKey: teams.teamOpen ? teams.openTeamId : "teams-landing"
            reduceMotion: screen.state ? screen.state.settings.reduceMotion : false
            offset: 0
            beginOpacity: 0.9
            duration: 140

            Column {
                anchors.fill: parent
                TeamErrorBanner {
                    id: banner
                    width: parent.width
                    // With an inspector on screen its footer shows the notice instead.
                    text: attached.inspectorVisible ? "" : teams.errorNotice
                    onDismiss: teams.dismissError()
                }
                Item {
                    width: parent.width
                    height: parent.height - (banner.visible ? banner.height : 0)
                    TeamsLanding {
                        anchors.fill: parent
                        visible: !teams.teamOpen
                        state: screen.state
                        screenState: teams
                        layoutWidth: screen.layoutWidth
                    }
                    // An open team's page with the current tab's inspector beside it (wide)
                    // or over it (narrow).
                    TeamAttachedWorkspace {
                        id: attached
                        anchors.fill: parent
                        visible: teams.teamOpen
                        inspector: teams.teamOpen ? screen.workspaceInspector(workspaceLoader.item) : null
                        detailsOpen: teams.detailsOpen
                        reduceMotion: screen.state ? screen.state.settings.reduceMotion : false
                        tabKey: String(teams.tabIndex)
                        onCloseRequested: teams.closeAttachedDetails()
                        Loader {
                            id: workspaceLoader
                            anchors.fill: parent
                            active: teams.teamOpen
                            sourceComponent: TeamWorkspace {
                                state: screen.state // qmllint disable unqualified
                                screenState: teams // qmllint disable unqualified
                                layoutWidth: workspaceLoader.width / Math.min(Math.max(screen.textScale, 1), 1.8) // qmllint disable unqualified
                                gutter: screen.width >= 1500 ? 32 : 24 // qmllint disable unqualified
                            }
                        }
                    }
                }
            }
        }
    }
}
