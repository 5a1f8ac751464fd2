import QtQuick
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The Chat tab of an open team: the page's chat state follows the open team, and the file and
// job chips lead to the Documents and Jobs tabs with that record selected. The open
// conversation's details are the tab's `inspector`, which the attached workspace places beside
// or over the page while the user wants it.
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

    readonly property TeamChatState chat: screenState ? screenState.chat : null
    // The open conversation's details while the inspector is wanted and the team is there.
    readonly property Component inspector: chat !== null && screenState.conversationDetailsOpen
                                           && Object.keys(chat.inspector).length > 0 ? conversationInspector : null

    function follow() {
        if (screenState) screenState.chat.teamId = teamId
    }
    onTeamIdChanged: follow()
    onScreenStateChanged: follow()
    Component.onCompleted: follow()

    Component {
        id: conversationInspector
        TeamConversationInspector {
            chat: tab.chat // qmllint disable unqualified
            screenState: tab.screenState // qmllint disable unqualified
            errorText: tab.screenState ? tab.screenState.errorNotice : "" // qmllint disable unqualified
            onCloseRequested: tab.screenState.closeAttachedDetails() // qmllint disable unqualified
            onDismissError: tab.screenState.dismissError() // qmllint disable unqualified
            onManageRequested: chatPage.openEditor(tab.chat.activeChannelId) // qmllint disable unqualified
            onMembersRequested: chatPage.showMembers(tab.chat.activeChannelId) // qmllint disable unqualified
            onSharedFilesRequested: chatPage.sharedFiles() // qmllint disable unqualified
            onOpenDocument: (fileId) => tab.screenState.selectDocument(fileId)
            onOpenJob: (jobId) => tab.screenState.inspectJob(jobId)
        }
    }

    TeamChatPage {
        id: chatPage
        anchors.fill: parent
        chat: tab.chat
        onDetailsRequested: {
            tab.screenState.conversationDetailsOpen = true
            tab.screenState.detailsOpen = true
        }
        onOpenDocument: (fileId) => tab.screenState.selectDocument(fileId)
        onOpenJob: (jobId) => tab.screenState.inspectJob(jobId)
    }
}
