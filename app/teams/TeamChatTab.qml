import QtQuick
import Brelt

// The Chat tab of an open team: the page's chat state follows the open team, and the file and
// job chips lead to the Documents and Jobs tabs with that record selected.
// Given by TeamWorkspace: state, screenState, teamId (the page's team), team (the open
// team's summary), layoutWidth (available width over the text scale), isCurrentTab.
Item {
    id: tab
    objectName: "team-tab-content-4"
    property PellivaneState state: null
    property TeamsScreenState screenState: null
    property string teamId: ""
    property var team: ({})
    property real layoutWidth: width
    property bool isCurrentTab: false

    function follow() {
        if (screenState) screenState.chat.teamId = teamId
    }
    onTeamIdChanged: follow()
    onScreenStateChanged: follow()
    Component.onCompleted: follow()

    TeamChatPage {
        anchors.fill: parent
        chat: tab.screenState ? tab.screenState.chat : null
        detailsOpen: tab.screenState ? tab.screenState.conversationDetailsOpen : true
        onDetailsOpenChanged: if (tab.screenState) tab.screenState.conversationDetailsOpen = detailsOpen
        onOpenDocument: (fileId) => {
            tab.screenState.selectTeamTab(2)
            tab.screenState.selectedDocumentId = fileId
        }
        onOpenJob: (jobId) => {
            tab.screenState.selectTeamTab(0)
            tab.screenState.selectedJobId = jobId
        }
    }
}
