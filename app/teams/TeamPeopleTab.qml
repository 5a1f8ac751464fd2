import QtQuick
import Brelt

// The People tab of an open team (a placeholder until the tab is built).
// Given by TeamWorkspace: state, screenState, teamId (the page's team), team (the open
// team's summary), layoutWidth (available width over the text scale), isCurrentTab.
Item {
    id: tab
    objectName: "team-tab-content-3"
    property PellivaneState state: null
    property TeamsScreenState screenState: null
    property string teamId: ""
    property var team: ({})
    property real layoutWidth: width
    property bool isCurrentTab: false

    TeamTabEmpty {
        anchors.fill: parent
        icon: "people"
        title: "People"
        text: "This part of the team workspace is on its way."
    }
}
