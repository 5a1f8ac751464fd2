import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The main window while an account is signed in: the navigation rail (a drawer on narrow
// windows), the page header, the pages kept alive once opened, the keyboard shortcuts and
// the undo bar.
FocusScope {
    id: shell
    required property PellivaneShellState shellState
    // The global search and the notification centre, once they are part of the app.
    readonly property string searchSource: WorkspaceNavigation.viewSource("GlobalSearchDialog")
    readonly property string notificationsSource: WorkspaceNavigation.viewSource("NotificationCentre")
    readonly property ShellNavigation navigation: shellState.navigation
    // Raw width: enlarged text keeps the rail as long as the window is wide enough for it.
    readonly property bool wide: width >= 860
    readonly property int selectedPage: navigation.selectedPage

    signal searchRequested()
    signal notificationsRequested()

    objectName: "pellivaneShell"
    focus: true

    // Stock controls, here and in pop-ups, take the theme's colours from the window.
    WindowPalette {}

    function navigateTo(page) { shellState.navigateTo(page) }
    function openPanel(source) {
        if (source === "") return
        const panel = Qt.createComponent(source)
        if (panel.status !== Component.Ready) return
        WorkspaceDialogs.showWorkspaceDialog(panel, shell, { state: shell.shellState.workspaceState, context: shell })
    }
    // Screens ask for other screens through the intents; the shell shows the pages.
    Connections {
        target: WorkspaceIntents
        function onOpenPage(page) { shell.navigateTo(page) }
        function onOpenTeam(teamId) { shell.shellState.openTeam(teamId) }
        // A person (a search result): their private contact profile over the current page.
        function onOpenContact(email) { MemberDialogs.showContactProfileFor(shell, shell.shellState.workspaceState, email) }
        function onOpenConversation(contactId) { shell.shellState.openInboxConversation(contactId) }
        // A Library or team file shows its preview over the current page.
        function onOpenFile(fileId, teamId) {
            if (teamId !== "") {
                WorkspaceDialogs.showWorkspaceDialog(teamFilePreview, shell,
                                                     { state: shell.shellState.workspaceState, teamId: teamId,
                                                       fileId: fileId })
                return
            }
            WorkspaceDialogs.showWorkspaceDialog(libraryFilePreview, shell,
                                                 { state: shell.shellState.workspaceState, fileId: fileId })
        }
        // The session editor, over whichever page asked: a new session today, or one session.
        function onAddSession() { ScheduleDialogs.showSessionEditor(shell, shell.shellState.workspaceState, "", new Date()) }
        // The template designer over whichever page asked: a new template, or one template.
        function onCreateTemplate() { TemplateDialogs.showTemplateEditor(shell, shell.shellState.workspaceState, "") }
        function onOpenTemplate(templateId) {
            TemplateDialogs.showTemplateEditor(shell, shell.shellState.workspaceState, templateId)
        }
        function onOpenSession(sessionId) {
            ScheduleDialogs.showSessionEditor(shell, shell.shellState.workspaceState, sessionId, new Date(NaN))
        }
        // The job dialogs, over whichever page asked.
        function onCreateJob(templateId) {
            JobDialogs.showJobEditor(shell, shell.shellState.workspaceState, "", templateId)
        }
        function onEditJob(jobId) { JobDialogs.showJobEditor(shell, shell.shellState.workspaceState, jobId, "") }
        function onOpenJob(jobId) { JobDialogs.showJobDetails(shell, shell.shellState.workspaceState, jobId) }
    }
    Connections {
        target: ScheduleDialogs
        function onNotice(text) {
            messageBar.undoBar = false
            messageBar.fixedWidth = 0
            messageBar.show(text, 4000)
        }
    }
    Connections {
        target: JobDialogs
        function onNotice(text) {
            messageBar.undoBar = false
            messageBar.fixedWidth = 0
            messageBar.show(text, 4000)
        }
    }
    Connections {
        target: ContactDialogs
        function onNotice(text) {
            messageBar.undoBar = false
            messageBar.fixedWidth = 0
            messageBar.show(text, 4000)
        }
    }
    Connections {
        target: TeamDialogs
        function onNotice(text, milliseconds) {
            messageBar.undoBar = false
            messageBar.fixedWidth = 0
            messageBar.show(text, milliseconds)
        }
    }
    Component { id: libraryFilePreview; LibraryFilePreviewDialog {} }
    Component { id: teamFilePreview; TeamFilePreviewDialog {} }
    function openSearch() {
        searchRequested()
        openPanel(searchSource)
    }
    function openNotifications() {
        notificationsRequested()
        openPanel(notificationsSource)
    }
    function showKeyboardHelp() {
        return WorkspaceDialogs.showWorkspaceDialog(shortcutsDialog, shell, {})
    }

    Component { id: shortcutsDialog; KeyboardShortcutsDialog {} }

    Item {
        id: navigationFocus
        objectName: "workspaceNavigationFocus"
        focus: true
        Accessible.name: "Workspace navigation"
    }
    Connections {
        target: shell.shellState
        function onFocusRequested() { navigationFocus.forceActiveFocus() }
        function onConversationRequested(contactId) {
            ConversationDialogs.showContactConversation(shell, shell.shellState.workspaceState, contactId)
        }
    }
    Component.onCompleted: {
        navigationFocus.forceActiveFocus()
    }
    // The first page is built once the frame around it has been, so the frame and the page
    // (the dashboard reads the whole workspace) are two shorter steps instead of one long
    // one; a timer of a millisecond lets the frame and the timers due meanwhile run in between.
    Timer { interval: 1; running: true; onTriggered: shell.syncVisitedPages() }
    function syncVisitedPages() {
        const visited = navigation.visitedPages
        for (let i = visitedModel.count; i < visited.length; ++i) visitedModel.append({ pageIndex: visited[i] })
    }
    Connections {
        target: shell.navigation
        function onChanged() { shell.syncVisitedPages() }
    }

    Shortcut { sequence: "Ctrl+K"; autoRepeat: true; onActivated: shell.openSearch() }
    Shortcut { sequence: "Alt+Left"; autoRepeat: true; onActivated: shell.shellState.goBack() }
    Shortcut { sequence: "Alt+Right"; autoRepeat: true; onActivated: shell.shellState.goForward() }
    Shortcut { sequence: "Ctrl+,"; autoRepeat: true; onActivated: shell.navigateTo(WorkspacePage.Settings) }
    Shortcut { sequence: "F1"; autoRepeat: true; onActivated: shell.showKeyboardHelp() }

    Rectangle { anchors.fill: parent; color: Theme.canvas }

    UnifiedNavigationSidebar {
        id: rail
        visible: shell.wide
        height: shell.height
        selectedIndex: shell.selectedPage
        collapsed: shell.navigation.railCollapsed
        collapseControlShown: true
        themeName: shell.shellState.themeName
        assistantRepliedWhileAway: shell.shellState.assistantRepliedWhileAway
        inboxUnreadCount: shell.shellState.inboxUnreadCount
        onSelect: (index) => shell.navigateTo(index)
        onToggleCollapse: shell.navigation.toggleRail()
    }

    InboxPageSurface {
        id: surface
        objectName: "workspace-page-canvas"
        x: shell.wide ? rail.width : 0
        width: shell.width - x
        height: shell.height
        fullBleed: WorkspaceNavigation.fullBleed(shell.selectedPage)

        Item {
            AppHeader {
                id: header
                width: parent.width
                color: surface.pageBackground
                title: WorkspaceNavigation.title(shell.selectedPage)
                subtitle: WorkspaceNavigation.subtitle(shell.selectedPage)
                unreadNotifications: shell.shellState.unreadNotifications
                showMenuButton: !shell.wide
                canGoBack: shell.navigation.canGoBack
                canGoForward: shell.navigation.canGoForward
                displayLabel: shell.shellState.displayLabel
                email: shell.shellState.accountEmail
                onSearch: shell.openSearch()
                onNotifications: shell.openNotifications()
                onOpenSettings: shell.navigateTo(WorkspacePage.Settings)
                onShowShortcuts: shell.showKeyboardHelp()
                onOpenMenu: drawer.open()
                onBack: shell.shellState.goBack()
                onForward: shell.shellState.goForward()
            }

            WorkspacePageTransition {
                id: pageArea
                y: header.height + (WorkspaceNavigation.flush(shell.selectedPage) ? 0 : 14)
                width: parent.width
                height: parent.height - y
                transitionKey: shell.selectedPage
                reduceMotion: Theme.disableAnimations
                offset: WorkspaceNavigation.entranceOffset(shell.selectedPage)
                beginOpacity: WorkspaceNavigation.entranceOpacity(shell.selectedPage)

                Repeater {
                    // Grows by appending only, so pages already built are never rebuilt.
                    model: ListModel { id: visitedModel }
                    // A control, so that plain text on the page inherits the enlarged font.
                    delegate: Control {
                        id: page
                        padding: 0
                        font.pointSize: Theme.scaledPointSize
                        required property int pageIndex
                        readonly property bool current: pageIndex === shell.selectedPage // qmllint disable unqualified
                        objectName: "workspace-page-" + pageIndex
                        width: pageArea.width // qmllint disable unqualified
                        height: pageArea.height // qmllint disable unqualified
                        visible: current
                        enabled: current
                        // A hidden page keeps its state but runs no animations.
                        PageAnimationPause { target: page; active: page.current }
                        // Each page screen gets the workspace state, and whether it is the current
                        // page when its row says the screen wants to know.
                        Loader {
                            readonly property bool built: WorkspaceNavigation.hasScreen(page.pageIndex)
                            anchors.fill: parent
                            Component.onCompleted: {
                                const source = WorkspaceNavigation.pageSource(page.pageIndex)
                                if (built) setSource(source, { state: shell.shellState.workspaceState })
                                else setSource(source, { pageIndex: page.pageIndex })
                            }
                            onLoaded: {
                                if (built && WorkspaceNavigation.knowsIfShown(page.pageIndex))
                                    item.isCurrentPage = Qt.binding(function() { return page.current })
                            }
                        }
                    }
                }
            }
        }
    }

    Drawer {
        id: drawer
        objectName: "workspaceDrawer"
        width: 244
        height: shell.height
        edge: Qt.LeftEdge
        interactive: !shell.wide
        background: Rectangle { color: "transparent" }
        UnifiedNavigationSidebar {
            width: 244
            height: drawer.height
            collapsed: false
            collapseControlShown: false
            selectedIndex: shell.selectedPage
            themeName: shell.shellState.themeName
            assistantRepliedWhileAway: shell.shellState.assistantRepliedWhileAway
            inboxUnreadCount: shell.shellState.inboxUnreadCount
            onSelect: (index) => { drawer.close(); shell.navigateTo(index) }
        }
    }
    onWideChanged: if (wide) drawer.close()

    MessageBar {
        id: messageBar
        objectName: "shellMessageBar"
        property bool undoBar: false
        onActionTriggered: if (undoBar) shell.shellState.undo()
    }
    Connections {
        target: shell.shellState
        function onUndoOffered(label) {
            messageBar.hide()
            messageBar.undoBar = true
            messageBar.fixedWidth = 420
            messageBar.show(label, 3000, "Undo", true)
        }
        function onUndoClosed() {
            if (messageBar.undoBar) messageBar.hide()
            messageBar.undoBar = false
        }
        function onMessage(text, milliseconds) {
            messageBar.undoBar = false
            messageBar.fixedWidth = 0
            messageBar.show(text, milliseconds)
        }
    }
}
