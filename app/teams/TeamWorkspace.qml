import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The open team's workspace: the header (back to Teams, the team's identity, refresh and
// settings), the tab strip, the last refresh error with Retry, and the tab pages. Each tab
// shown since the team was opened keeps its page built while hidden (no focus, no
// animations, hidden from assistive technology); a page belongs to one team.
//
// The tab pages are the files TeamJobsTab, TeamScheduleTab, TeamDocumentsTab, TeamPeopleTab
// and TeamChatTab; each is given state, screenState, teamId, team, layoutWidth and
// isCurrentTab.
Item {
    id: workspace
    objectName: "team-workspace"

    property PellivaneState state: null
    property TeamsScreenState screenState: null
    property ThemeData theme: Theme
    property real layoutWidth: width
    property real gutter: 24
    // Space kept free on the header's right (the inspector frame may set it).
    property real headerRightMargin: gutter
    // The current tab page's attached inspector (its `inspector` component), or null.
    property Component currentInspector: null
    // A tab page's `inspector`, when it has one (pages are loaded by name, so untyped here).
    function pageInspector(item) { return item && item.inspector ? item.inspector : null }

    readonly property var team: screenState ? screenState.team : ({})
    readonly property var tabNames: ["Jobs", "Schedule", "Documents", "People", "Chat"]
    readonly property var tabFiles: ["TeamJobsTab", "TeamScheduleTab", "TeamDocumentsTab", "TeamPeopleTab", "TeamChatTab"]

    Column {
        id: top
        width: parent.width
        x: 0

        // ---- Header ----
        Item {
            id: header
            objectName: "team-header"
            x: workspace.gutter
            width: parent.width - workspace.gutter - workspace.headerRightMargin
            height: Math.max(56, nameBlock.implicitHeight) + 14

            Row {
                id: headerRow
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                WorkspaceButton {
                    objectName: "team-back"
                    variant: "text"
                    iconName: "arrow_back"
                    text: "Teams"
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: workspace.screenState.closeTeam()
                }
                Rectangle { width: 1; height: 28; color: workspace.theme.outlineVariant; anchors.verticalCenter: parent.verticalCenter }
                TeamAvatar {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 40
                    initials: workspace.team.initials ?? "T"
                }
            }
            Column {
                id: nameBlock
                anchors.left: headerRow.right
                anchors.leftMargin: 12
                anchors.right: headerActions.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "team-header-title"
                    width: parent.width
                    textFormat: Text.PlainText
                    text: workspace.team.title ?? ""
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    color: workspace.theme.onSurface
                    font.family: workspace.theme.titleMedium.family
                    font.pixelSize: Math.round(18 * Theme.textScale)
                    font.weight: 600
                }
                Text {
                    objectName: "team-header-subtitle"
                    width: parent.width
                    textFormat: Text.PlainText
                    text: (workspace.team.memberLabel ?? "") + " · " + (workspace.team.role ?? "")
                    elide: Text.ElideRight
                    color: workspace.theme.onSurfaceVariant
                    font: workspace.theme.bodySmall
                }
            }
            Row {
                id: headerActions
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Row {
                    visible: workspace.layoutWidth >= 820
                    spacing: 6
                    anchors.verticalCenter: parent.verticalCenter
                    WorkspaceIcon { name: "people"; color: workspace.theme.onSurfaceVariant; width: 18; height: 18; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        objectName: "team-header-members"
                        textFormat: Text.PlainText
                        text: workspace.team.memberLabel ?? ""
                        color: workspace.theme.onSurfaceVariant
                        font: workspace.theme.bodySmall
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Item {
                    width: 40; height: 40
                    // A background refresh that ends within moments leaves the button as it is
                    // drawn; a press is taken at once and greys it, and a refresh still running
                    // after a moment shows the indicator in its place.
                    WorkspaceIconButton {
                        objectName: "team-refresh"
                        anchors.fill: parent
                        visible: !workspace.screenState.refreshIndicatorShown
                        enabled: !workspace.screenState.refreshAsked
                        iconName: "restart"
                        tooltip: "Refresh team"
                        Accessible.name: "Refresh team"
                        onClicked: workspace.screenState.refreshTeam()
                    }
                    // Made only while shown: a hidden indicator would still fade out, and every
                    // step of its fade is a frame.
                    Loader {
                        anchors.centerIn: parent
                        active: workspace.screenState.refreshIndicatorShown
                        sourceComponent: BusyIndicator {
                            objectName: "team-refreshing"
                            width: 22; height: 22
                            padding: 0
                            palette.dark: workspace.theme.onSurfaceVariant // qmllint disable unqualified
                            running: true
                            hoverEnabled: true
                            Accessible.name: "Refreshing team…"
                            ToolTip.visible: hovered
                            ToolTip.text: "Refreshing team…"
                        }
                    }
                }
                WorkspaceIconButton {
                    id: settingsButton
                    objectName: "team-settings"
                    iconName: "settings"
                    tooltip: "Team settings"
                    Accessible.name: "Team settings"
                    onClicked: settingsMenu.popup(settingsButton, 0, settingsButton.height)
                }
                TeamSettingsMenu {
                    id: settingsMenu
                    owner: workspace.team.owner === true
                    onChosen: (action) => workspace.screenState.teamSettings(action)
                }
            }
        }

        // ---- Tab strip ----
        Flickable {
            id: tabStrip
            objectName: "team-tabs"
            x: workspace.gutter
            width: parent.width - 2 * workspace.gutter
            height: 44
            contentWidth: tabRow.width
            contentHeight: height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.HorizontalFlick
            Row {
                id: tabRow
                height: parent.height
                spacing: 4
                Repeater {
                    model: workspace.tabNames
                    delegate: AbstractButton {
                        id: tab
                        required property int index
                        required property string modelData
                        readonly property bool current: workspace.screenState.tabIndex === index // qmllint disable unqualified
                        objectName: "team-tab-" + index
                        height: tabStrip.height // qmllint disable unqualified
                        width: tabLabel.implicitWidth + 28
                        hoverEnabled: true
                        Accessible.role: Accessible.PageTab
                        Accessible.name: modelData
                        Accessible.selected: current
                        onClicked: workspace.screenState.selectTeamTab(index) // qmllint disable unqualified
                        background: Rectangle {
                            color: tab.hovered ? workspace.theme.hoverOverlay : "transparent" // qmllint disable unqualified
                            Rectangle {
                                visible: tab.current
                                anchors.bottom: parent.bottom
                                width: parent.width; height: 2
                                color: workspace.theme.primary // qmllint disable unqualified
                            }
                        }
                        contentItem: Text {
                            id: tabLabel
                            textFormat: Text.PlainText
                            text: tab.modelData
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: tab.current ? workspace.theme.primary : workspace.theme.onSurfaceVariant // qmllint disable unqualified
                            font.family: workspace.theme.labelLarge.family // qmllint disable unqualified
                            font.pixelSize: workspace.theme.labelLarge.pixelSize > 0 ? workspace.theme.labelLarge.pixelSize : 14 // qmllint disable unqualified
                            font.weight: tab.current ? 600 : 400
                        }
                    }
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: workspace.theme.outlineVariant }
        Item {
            width: parent.width
            height: workspace.screenState.tabIndex === 1 && workspace.screenState.selectedSessionId === "" ? 12 : 0
        }

        // ---- Refresh error ----
        Item {
            id: syncError
            objectName: "team-sync-error"
            visible: workspace.screenState.syncErrorText !== ""
            x: workspace.gutter
            width: parent.width - 2 * workspace.gutter
            height: visible ? Math.max(44, syncErrorLabel.implicitHeight + 16) : 0
            Row {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                spacing: 10
                WorkspaceIcon { name: "warning"; color: workspace.theme.error; width: 18; height: 18; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    id: syncErrorLabel
                    objectName: "team-sync-error-text"
                    width: parent.width - 28 - retry.width - 10
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: workspace.screenState.syncErrorText
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    color: workspace.theme.error
                    font: workspace.theme.bodySmall
                }
                WorkspaceButton {
                    id: retry
                    objectName: "team-sync-retry"
                    variant: "text"
                    text: "Retry"
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: workspace.screenState.refreshTeam()
                }
            }
        }
    }

    // ---- Tab pages ----
    property string builtForTeam: ""
    function syncBuiltTabs() {
        if (!screenState) return
        if (builtForTeam !== screenState.openTeamId) {
            builtTabs.clear()
            builtForTeam = screenState.openTeamId
        }
        const visited = screenState.visitedTabs
        for (let i = 0; i < visited.length; ++i) {
            let known = false
            for (let j = 0; j < builtTabs.count; ++j) if (builtTabs.get(j).tab === visited[i]) known = true
            if (!known) builtTabs.append({ tab: visited[i] })
        }
    }
    Connections {
        target: workspace.screenState
        function onChanged() { workspace.syncBuiltTabs() }
    }
    Component.onCompleted: syncBuiltTabs()

    WorkspacePageTransition {
        id: pages
        objectName: "team-tab-pages"
        // The page content: the gutter on both sides, 8 above, 16 below.
        x: workspace.gutter
        y: top.height + 8
        width: parent.width - 2 * workspace.gutter
        height: parent.height - y - 16
        transitionKey: workspace.screenState.openTeamId + "/" + workspace.screenState.tabIndex
        reduceMotion: workspace.state ? workspace.state.settings.reduceMotion : false
        offset: 0
        beginOpacity: 0.9
        duration: 125

        Repeater {
            // Grows by appending only, so pages already built are never rebuilt.
            model: ListModel { id: builtTabs }
            delegate: Item {
                id: page
                required property int tab
                readonly property int modelData: tab
                readonly property bool current: tab === workspace.screenState.tabIndex // qmllint disable unqualified
                objectName: "team-tab-page-" + tab
                width: pages.width // qmllint disable unqualified
                height: pages.height // qmllint disable unqualified
                visible: current
                enabled: current
                Accessible.ignored: !current
                PageAnimationPause { target: page; active: page.current }
                Binding {
                    target: workspace // qmllint disable unqualified
                    property: "currentInspector"
                    when: page.current
                    value: workspace.pageInspector(pageLoader.item) // qmllint disable unqualified
                    restoreMode: Binding.RestoreNone
                }
                Loader {
                    id: pageLoader
                    anchors.fill: parent
                    // A tab page over thousands of records is made a slice at a time between
                    // frames, so opening a team or a tab never holds the window for the whole.
                    asynchronous: true
                    Component.onCompleted: setSource(workspace.tabFiles[page.modelData] + ".qml", { // qmllint disable unqualified
                        state: workspace.state,
                        screenState: workspace.screenState,
                        teamId: workspace.screenState.openTeamId,
                        layoutWidth: Qt.binding(function() { return workspace.layoutWidth }),
                        isCurrentTab: Qt.binding(function() { return page.current }),
                        team: Qt.binding(function() { return workspace.team })
                    })
                }
            }
        }
    }
}
