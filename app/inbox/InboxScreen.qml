import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The Inbox page: everything that waits for the user in one list (the workspace's entries,
// then the welcome entry, then the samples), searched, filtered by category and view and
// sorted; the details of the selected entry beside the list on wide pages and in a dialog on
// narrow ones; answers straight from the cards.
Item {
    id: screen
    objectName: "inboxScreen"

    property PellivaneState state: null

    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1
    readonly property real logicalWidth: width / textScale
    readonly property bool wide: InboxLayout.pageWide(width, textScale)
    readonly property bool reduceMotion: page.reduceMotion || Theme.disableAnimations
    // The page state under a name that the detail views' own `page` does not hide.
    readonly property InboxScreenState screenState: page

    InboxScreenState {
        id: page
        state: screen.state
        active: screen.visible
        onNotice: (text) => messageBar.show(text, 4000)
        // The field follows the state when a button clears the search.
        onChanged: if (search.text !== page.searchText) search.text = page.searchText
    }

    // The automatic refresh runs once the first frame is on its way.
    Timer { interval: 0; running: true; onTriggered: page.refresh(false) }
    Component.onDestruction: page.dispose()

    // ---- Navigation -------------------------------------------------------------------------
    function openJobs() { WorkspaceIntents.openPage(WorkspacePage.Jobs) }
    function openTeams() { WorkspaceIntents.openPage(WorkspacePage.Teams) }
    function openPeople() { WorkspaceIntents.openPage(WorkspacePage.People) }
    function openDestination(id) {
        const where = page.destination(id)
        if (where === "jobs") openJobs()
        else if (where === "teams") openTeams()
        else if (where === "people") openPeople()
    }

    // ---- Actions ----------------------------------------------------------------------------
    // Dialogs come back typed as QObject, whose own `finished` the linter of Qt 6.4 cannot
    // see; it is looked up by name.
    function afterwards(dialog, step) {
        if (dialog) dialog["finished"].connect(step)
    }
    function select(id) {
        if (page.select(id, screen.wide)) showDetails(id)
    }
    function respond(id, accept) {
        // A plain object: the linter reads the map as a type without these keys.
        const ask = Object.assign({}, page.respond(id, accept))
        if (ask.title === undefined) return
        const dialog = WorkspaceDialogs.showWorkspaceDialog(confirmDialog, screen, {
            heading: ask.title, message: ask.text, noLabel: "Keep request", yesLabel: "Decline",
            yesName: "inbox-confirm-decline"
        })
        if (!dialog) { page.confirmDecline(id, false); return }
        afterwards(dialog, (yes) => page.confirmDecline(id, yes === true))
    }
    function askResume() {
        const dialog = WorkspaceDialogs.showWorkspaceDialog(confirmDialog, screen, {
            heading: "Resume collaboration sync?",
            message: "Resuming sync may download teams, Jobs, messages and requests that still exist online after your local reset.",
            noLabel: "Keep paused", yesLabel: "Resume & refresh", yesName: "inbox-confirm-resume"
        })
        if (!dialog) return
        afterwards(dialog, (yes) => { if (yes === true && screen.visible) page.resume() })
    }
    function openConversation(contactId) {
        if (!page.beginConversation(contactId)) return
        const dialog = ConversationDialogs.showContactConversation(screen, screen.state, contactId)
        if (!dialog) { page.endConversation(true); return }
        afterwards(dialog, () => page.endConversation(false))
    }
    function showDetails(id) {
        if (!page.beginDetails()) return
        const dialog = WorkspaceDialogs.showWorkspaceDialog(detailsDialog, screen, { entryId: id })
        if (!dialog) { afterDetails(); return }
        afterwards(dialog, () => screen.afterDetails())
    }
    function afterDetails() {
        const contactId = page.endDetails()
        if (contactId !== "") openConversation(contactId)
    }

    Component {
        id: confirmDialog
        InboxConfirmDialog {}
    }
    Component {
        id: detailsDialog
        Popup {
            id: dialog
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property InboxScreen outerScreen: screen // qmllint disable unqualified
            objectName: "inbox-details-dialog"
            property string entryId: ""
            property bool barrierDismissible: true
            signal finished(var result)
            readonly property int motion: WorkspaceMotion.duration(260, Theme.disableAnimations)
            font.pointSize: Theme.scaledPointSize
            anchors.centerIn: parent
            modal: true
            dim: true
            focus: true
            padding: 0
            width: Math.min(580, (parent ? parent.width : 580) - 32)
            height: Math.min(760, (parent ? parent.height : 760) - 48)
            enter: WorkspaceDialogEnter { duration: dialog.motion }
            exit: WorkspaceDialogExit { duration: dialog.motion }
            background: Rectangle { color: Theme.surface; radius: 14; border.width: 1; border.color: Theme.outlineVariant }
            contentItem: InboxEntryDetail {
                id: detailView
                page: dialog.outerScreen.screenState
                entryId: dialog.entryId
                inDialog: true
                reduceMotion: dialog.outerScreen.reduceMotion
                clip: true
                onClose: dialog.close()
                onAccept: (id) => dialog.outerScreen.respond(id, true)
                onDecline: (id) => dialog.outerScreen.respond(id, false)
                onDismiss: (id) => { dialog.close(); detailView.page.changeLocalMessages("dismiss", id) }
                onOpenDestination: (id) => { dialog.close(); dialog.outerScreen.openDestination(id) }
                onOpenConversation: (contactId) => { detailView.page.requestConversationAfterDetails(contactId); dialog.close() }
                onOpenJobs: { dialog.close(); dialog.outerScreen.openJobs() }
                onOpenTeams: { dialog.close(); dialog.outerScreen.openTeams() }
                onOpenPeople: { dialog.close(); dialog.outerScreen.openPeople() }
            }
            onClosed: finished(undefined)
        }
    }

    InboxPageSurface {
        objectName: "inbox-full-page-surface"
        anchors.fill: parent
        fullBleed: true

        ColumnLayout {
            spacing: 0

            // ---- Toolbar --------------------------------------------------------------------
            GridLayout {
                id: toolbar
                objectName: "inbox-centre-toolbar"
                readonly property bool oneRow: screen.logicalWidth >= 640
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 12
                Layout.bottomMargin: 8
                columns: oneRow ? 2 : 1
                columnSpacing: 8
                rowSpacing: 8

                WorkspaceTextField {
                    id: search
                    objectName: "inbox-search"
                    Layout.fillWidth: true
                    placeholderText: "Search inbox…"
                    leftPadding: 38
                    onTextEdited: page.searchText = text
                    WorkspaceIcon {
                        name: "search"
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 18
                        color: Theme.onSurfaceVariant
                    }
                    trailing: WorkspaceIconButton {
                        objectName: "inbox-search-clear"
                        parent: search
                        visible: search.text !== ""
                        anchors.right: parent.right
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        iconName: "close"
                        tooltip: "Clear search"
                        onClicked: page.clearSearch()
                    }
                }

                RowLayout {
                    Layout.fillWidth: !toolbar.oneRow
                    spacing: 6

                    WorkspaceButton {
                        id: viewButton
                        objectName: "inbox-view-control"
                        variant: "outlined"
                        iconName: "filter"
                        text: page.view === "needsReply" ? "Needs reply" : page.view === "unread" ? "Unread" : "All activity"
                        onClicked: viewMenu.popup(viewButton, 0, viewButton.height)
                        HoverHandler { id: viewHover }
                        WorkspaceToolTip { visible: viewHover.hovered; text: "Filter Inbox" }
                        Menu {
                            id: viewMenu
                            Repeater {
                                model: page.views
                                delegate: MenuItem {
                                    id: menuItem
                                    // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                                    readonly property InboxScreenState outerPage: page // qmllint disable unqualified
                                    required property string viewKey
                                    required property string viewText
                                    required property bool viewSelected
                                    objectName: "inbox-view-" + viewKey
                                    text: viewText
                                    checkable: true
                                    checked: viewSelected
                                    onTriggered: {
                                        menuItem.outerPage.chooseView(viewKey)
                                        // The menu's own toggle took the mark off the page's choice; it follows the page again.
                                        menuItem.checked = Qt.binding(function() { return menuItem.viewSelected })
                                    }
                                }
                            }
                        }
                    }
                    Item { Layout.fillWidth: true; visible: !toolbar.oneRow || screen.logicalWidth >= 1000 }
                    WorkspaceIconButton {
                        id: sortButton
                        objectName: "inbox-sort"
                        iconName: "sort"
                        tooltip: "Sort Inbox"
                        onClicked: sortMenu.popup(sortButton, 0, sortButton.height)
                        Menu {
                            id: sortMenu
                            MenuItem {
                                objectName: "inbox-sort-newest"
                                text: "Newest first"
                                checkable: true
                                checked: !page.oldestFirst
                                onTriggered: page.chooseSort(false)
                            }
                            MenuItem {
                                objectName: "inbox-sort-oldest"
                                text: "Oldest first"
                                checkable: true
                                checked: page.oldestFirst
                                onTriggered: page.chooseSort(true)
                            }
                        }
                    }
                    WorkspaceButton {
                        objectName: "inbox-mark-all-read"
                        visible: toolbar.oneRow && screen.logicalWidth >= 1000 && page.unreadCount > 0
                        variant: "text"
                        iconName: "done_all"
                        text: "Mark all read"
                        enabled: !page.markingAllRead
                        onClicked: page.markAllRead()
                    }
                    WorkspaceIconButton {
                        objectName: "inbox-refresh"
                        iconName: page.syncPaused ? "sync_off" : "restart"
                        tooltip: page.syncPaused ? "Resume sync" : page.refreshing ? "Refreshing Inbox…" : "Refresh Inbox"
                        enabled: !page.refreshing
                        onClicked: page.syncPaused ? screen.askResume() : page.refresh(true)
                    }
                    WorkspaceIconButton {
                        id: optionsButton
                        objectName: "inbox-more-menu"
                        iconName: "more_vert"
                        tooltip: "Inbox options"
                        onClicked: optionsMenu.popup(optionsButton, 0, optionsButton.height)
                        Menu {
                            id: optionsMenu
                            MenuItem {
                                objectName: "inbox-option-read"
                                text: "Mark all read"
                                enabled: page.unreadCount >= 1 && !page.markingAllRead
                                onTriggered: page.markAllRead()
                            }
                            MenuSeparator {}
                            MenuItem {
                                objectName: "inbox-option-hide"
                                text: "Hide welcome & sample requests"
                                enabled: page.localHasEntries
                                onTriggered: page.changeLocalMessages("hide")
                            }
                            MenuItem {
                                objectName: "inbox-option-restore"
                                text: "Restore welcome & sample requests"
                                enabled: page.localLoaded
                                onTriggered: page.changeLocalMessages("restore")
                            }
                            MenuItem {
                                objectName: "inbox-option-reset-samples"
                                text: "Reset sample requests"
                                enabled: page.localLoaded && !page.samplesBusy
                                onTriggered: page.changeLocalMessages("reset-samples")
                            }
                            MenuItem {
                                text: "Sample actions stay on this device."
                                enabled: false
                            }
                        }
                    }
                }
            }

            // ---- Category tabs --------------------------------------------------------------
            Flickable {
                objectName: "inbox-centre-categories"
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.preferredHeight: tabRow.implicitHeight
                contentWidth: tabRow.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Row {
                    id: tabRow
                    Repeater {
                        model: page.tabs
                        delegate: InboxCategoryTab {
                            id: categoryTab
                            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                            readonly property InboxScreenState outerPage: page // qmllint disable unqualified
                            required property string tabKey
                            required property string tabLabel
                            required property int tabCount
                            required property bool tabSelected
                            category: tabKey
                            label: tabLabel
                            count: tabCount
                            selected: tabSelected
                            onTapped: categoryTab.outerPage.chooseCategory(tabKey)
                        }
                    }
                }
            }
            WorkspaceDivider { Layout.fillWidth: true }

            // ---- Notices --------------------------------------------------------------------
            InboxNotice {
                objectName: "inbox-sync-paused"
                visible: page.syncPaused
                Layout.fillWidth: true
                Layout.margins: 12
                icon: "sync_off"
                message: "Sync is paused after your workspace reset."
                action: WorkspaceButton {
                    objectName: "inbox-resume-sync"
                    variant: "text"
                    text: "Resume sync"
                    onClicked: screen.askResume()
                }
            }
            InboxNotice {
                objectName: "inbox-error-notice"
                visible: !page.syncPaused && page.shownError !== ""
                Layout.fillWidth: true
                Layout.margins: 12
                icon: "cloud_off"
                message: page.shownError
                action: WorkspaceButton {
                    objectName: "inbox-retry"
                    variant: "text"
                    text: "Retry"
                    enabled: !page.refreshing
                    onClicked: page.refresh(true)
                }
            }

            // ---- List and details -----------------------------------------------------------
            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                ColumnLayout {
                    objectName: "inbox-message-list-surface"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 0

                    WorkspacePageTransition {
                        id: listArea
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        transitionKey: page.category + "-" + page.view
                        reduceMotion: screen.reduceMotion
                        offset: 5
                        beginOpacity: 0.82

                        ListView {
                            // No highlight is drawn here; left to follow the current row it would glide across a long
                            // list at its own pace, asking for a frame at every step while nothing on screen moves.
                            highlightFollowsCurrentItem: false
                            id: list
                            objectName: "inbox-request-list"
                            width: listArea.width
                            height: listArea.height
                            clip: true
                            visible: count > 0
                            model: page.rows
                            spacing: 12
                            topMargin: 12
                            bottomMargin: 12
                            boundsBehavior: Flickable.StopAtBounds
                            ScrollBar.vertical: ScrollBar {}
                            reuseItems: false
                            readonly property string scrollKey: "inbox-list-scroll-" + page.category + "-" + page.view
                            property bool restoring: false
                            onScrollKeyChanged: {
                                restoring = true
                                positionViewAtBeginning()
                                if (PageStorage.contains(scrollKey)) contentY = PageStorage.value(scrollKey)
                                restoring = false
                            }
                            onContentYChanged: if (!restoring) PageStorage.setValue(scrollKey, contentY)
                            delegate: Column {
                                id: row
                                // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                                readonly property ListView outerList: list // qmllint disable unqualified
                                readonly property InboxScreenState outerPage: page // qmllint disable unqualified
                                readonly property InboxScreen outerScreen: screen // qmllint disable unqualified
                                required property string recordId
                                required property bool sectionStart
                                required property string sectionTitle
                                required property int sectionCount
                                required property string title
                                required property string context
                                required property string summary
                                required property string linksLine
                                required property string time
                                required property string timeTooltip
                                required property string kind
                                required property bool welcome
                                required property bool unreadDot
                                required property bool answerable
                                required property bool decided
                                required property bool accepted
                                required property string outcome
                                required property string acceptLabel
                                required property string initials
                                required property string icon
                                required property bool avatarHighlight
                                required property bool busy
                                required property bool canRespond
                                required property string blockedReason
                                required property string error
                                required property string spokenLabel
                                required property string spokenHint
                                objectName: "inbox-list-item-" + recordId
                                x: 16
                                width: row.outerList.width - 32
                                spacing: 8
                                InboxListSection {
                                    visible: row.sectionStart
                                    width: parent.width
                                    title: row.sectionTitle
                                    count: row.sectionCount
                                }
                                InboxRequestCard {
                                    width: parent.width
                                    entryId: row.recordId
                                    title: row.title
                                    context: row.context
                                    summary: row.summary
                                    linksLine: row.linksLine
                                    time: row.time
                                    timeTooltip: row.timeTooltip
                                    kind: row.kind
                                    welcome: row.welcome
                                    unreadDot: row.unreadDot
                                    answerable: row.answerable
                                    decided: row.decided
                                    accepted: row.accepted
                                    outcome: row.outcome
                                    acceptLabel: row.acceptLabel
                                    initials: row.initials
                                    icon: row.icon
                                    avatarHighlight: row.avatarHighlight
                                    busy: row.busy
                                    canRespond: row.canRespond
                                    blockedReason: row.blockedReason
                                    error: row.error
                                    spokenLabel: row.spokenLabel
                                    spokenHint: row.spokenHint
                                    selected: row.outerPage.selectedId === row.recordId
                                    reduceMotion: row.outerScreen.reduceMotion
                                    onOpen: row.outerScreen.select(row.recordId)
                                    onAccept: row.outerScreen.respond(row.recordId, true)
                                    onDecline: row.outerScreen.respond(row.recordId, false)
                                }
                            }
                        }

                        InboxEmpty {
                            objectName: "inbox-empty"
                            visible: page.emptyState !== ""
                            width: listArea.width
                            height: listArea.height
                            icon: page.emptyState === "caughtUp" ? "inbox" : "search_off"
                            title: page.emptyState === "caughtUp" ? "You’re all caught up" : "Nothing matches this view"
                            message: page.emptyState !== "caughtUp" ? "Try another search or show all activity."
                                     : page.syncPaused ? "Resume sync when you are ready to receive requests."
                                     : "Messages, job requests, team invitations and contact requests will appear here."
                            action: WorkspaceButton {
                                objectName: page.emptyState === "caughtUp" ? "inbox-show-samples" : "inbox-clear-filters"
                                visible: page.emptyState !== "caughtUp" || page.localLoaded
                                variant: "outlined"
                                text: page.emptyState === "caughtUp" ? "Show welcome & sample requests" : "Clear filters"
                                onClicked: {
                                    if (page.emptyState === "caughtUp") page.changeLocalMessages("restore")
                                    else page.clearFilters()
                                }
                            }
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.topMargin: 6
                        Layout.bottomMargin: 10
                        spacing: 8
                        WorkspaceLabel {
                            objectName: "inbox-list-count"
                            text: page.countText
                            color: Theme.onSurfaceVariant
                            font: Theme.bodySmall
                        }
                        WorkspaceLabel {
                            objectName: "inbox-manual-refresh-status"
                            Layout.fillWidth: true
                            text: page.refreshedText
                            elide: Text.ElideRight
                            color: Theme.onSurfaceVariant
                            font: Theme.bodySmall
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            HoverHandler { id: refreshedHover }
                            WorkspaceToolTip { visible: refreshedHover.hovered && page.refreshedTooltip !== ""; text: page.refreshedTooltip }
                        }
                    }
                }

                WorkspaceResizablePanel {
                    objectName: "inbox-inspector-pane"
                    Layout.fillHeight: true
                    panelId: "inbox-details"
                    defaultWidth: InboxLayout.panelDefaultWidth(screen.textScale)
                    minWidth: 320
                    maxWidth: 520
                    open: screen.wide
                    visible: screen.wide
                    reduceMotion: screen.reduceMotion

                    // Built only while the panel shows; narrow pages show the details in a dialog.
                    Loader {
                        anchors.fill: parent
                        active: screen.wide
                        sourceComponent: InboxEntryDetail {
                            id: entryDetail
                            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                            readonly property InboxScreen outerScreen: screen // qmllint disable unqualified
                            page: entryDetail.outerScreen.screenState
                            entryId: entryDetail.page.selectedId
                            reduceMotion: entryDetail.outerScreen.reduceMotion
                            onClose: entryDetail.page.clearSelection()
                            onAccept: (id) => entryDetail.outerScreen.respond(id, true)
                            onDecline: (id) => entryDetail.outerScreen.respond(id, false)
                            onDismiss: (id) => entryDetail.page.changeLocalMessages("dismiss", id)
                            onOpenDestination: (id) => entryDetail.outerScreen.openDestination(id)
                            onOpenConversation: (contactId) => entryDetail.outerScreen.openConversation(contactId)
                            onOpenJobs: entryDetail.outerScreen.openJobs()
                            onOpenTeams: entryDetail.outerScreen.openTeams()
                            onOpenPeople: entryDetail.outerScreen.openPeople()
                            onSelectCategory: (category) => entryDetail.page.chooseOverviewCategory(category)
                        }
                    }
                }
            }
        }
    }

    MessageBar {
        id: messageBar
        objectName: "inboxMessageBar"
    }
}
