import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// The Jobs page: every job of the workspace by workspace tab, narrowed by status and search,
// in one of six orders, with the job inspector beside the list on wide windows. Every change
// goes through the dialogs it opens and the operations of the screen state.
Item {
    id: screen
    objectName: "jobsScreen"

    property PellivaneState state: null
    property ThemeData theme: Theme

    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1
    // Two panes from 1000 pixels, 1250 when 14-point text grows past 19 points.
    readonly property bool twoPane: page.rows.count > 0 && width >= (14 * textScale > 19 ? 1250 : 1000)
    readonly property real listWidth: width >= 1220 ? 370 : 330
    // The status dot's green is the same in both themes; badges use the completion green.
    readonly property color statusGreen: "#4C9368"

    function toneColour(tone, badge) {
        if (tone === "primary") return theme.primary
        if (tone === "green") return badge === true ? JobLooks.completionGreen(theme.dark) : statusGreen
        if (tone === "error") return theme.error
        return theme.onSurfaceVariant
    }

    JobsScreenState {
        id: page
        state: screen.state
        // A hidden page notes what changed and catches up when shown again.
        active: screen.visible
    }

    // ---- Actions -----------------------------------------------------------------------------

    // The dialogs come back typed as QObject, whose own `finished` the linter of Qt 6.4
    // cannot see; it is looked up by name.
    function afterwards(dialog, step) {
        if (dialog) dialog["finished"].connect(step)
    }
    function newJob() { JobDialogs.showJobEditor(screen, screen.state, "", "") }
    function openRecord(jobId) { afterwards(JobDialogs.showJobDetails(screen, screen.state, jobId), () => page.rebuild()) }
    function sendJob() { ContactDialogs.showChooseContactJobRecipient(screen, screen.state) }
    // The inspector's actions on the shown job; the page follows the state, and rebuilds once
    // more when a dialog closes.
    function inspectorAction(kind) {
        const id = page.shownJobId
        if (id === "") return
        const info = page.inspector
        const readOnly = info.readOnly
        const rebuild = () => page.rebuild()
        if (kind === "start") page.startJob(id)
        else if (kind === "edit") afterwards(JobDialogs.showJobEditor(screen, screen.state, id, ""), rebuild)
        else if (kind === "form") afterwards(JobDialogs.showJobTemplateForm(screen, screen.state, id, readOnly, false), rebuild)
        else if (kind === "document") afterwards(JobDialogs.showJobDocumentEditor(screen, screen.state, id, readOnly), rebuild)
        else if (kind === "review") afterwards(JobDialogs.showReviewJobDialog(screen, screen.state, id), rebuild)
        else if (kind === "signoff") afterwards(JobDialogs.showCompleteJobDialog(screen, screen.state, id), rebuild)
        else if (kind === "reassign") afterwards(JobDialogs.showJobReassignDialog(screen, screen.state, id), rebuild)
        else if (kind === "documentFromForm") {
            const next = page.createDocumentFromForm(id)
            if (next === "form") afterwards(JobDialogs.showJobTemplateForm(screen, screen.state, id, false, true), rebuild)
            else if (next === "document" && page.shownJobId === id)
                afterwards(JobDialogs.showJobDocumentEditor(screen, screen.state, id, false), rebuild)
        }
        else if (kind === "finalRecord") {
            const target = info.finalTarget
            if (target === "document") inspectorAction("document")
            else if (target === "form") inspectorAction("form")
            else JobDialogs.showJobDetails(screen, screen.state, id)
        }
        else if (kind === "exportWord")
            WordDocumentExport.exportWordDocument(screen, info.title, page.documentText(id), screen.state)
        else if (kind === "more")
            WorkspaceDialogs.showWorkspaceDialog(jobOptionsDialog, screen, { jobId: id, canDelete: info.canDelete })
    }
    // Asked from "Job options", which is gone by the time the answer comes: what follows the
    // answer is made here, on the page.
    function confirmDelete(jobId) {
        afterwards(JobDialogs.confirmDeleteJob(screen, screen.state, jobId), () => page.rebuild())
    }
    function tapRow(jobId) {
        if (screen.twoPane) page.selectJob(jobId)
        else screen.openRecord(jobId)
    }

    Rectangle { anchors.fill: parent; color: screen.theme.canvas }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 8
        anchors.bottomMargin: 16
        spacing: 10

        // ---- Toolbar ---------------------------------------------------------------------------
        GridLayout {
            id: toolbar
            objectName: "jobsToolbar"
            Layout.fillWidth: true
            readonly property bool oneRow: screen.width >= 780 && 14 * screen.textScale <= 20
            columns: oneRow ? 2 : 1
            rowSpacing: 10
            columnSpacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    text: "Jobs"
                    font: screen.theme.sectionTitle
                    color: screen.theme.onSurface
                }
                WorkspaceLabel {
                    objectName: "jobsStatusLine"
                    Layout.fillWidth: true
                    text: page.statusLine
                    elide: Text.ElideRight
                    font: screen.theme.bodySmall
                    color: screen.theme.onSurfaceVariant
                }
            }
            Row {
                spacing: 8
                Layout.alignment: toolbar.oneRow ? Qt.AlignRight | Qt.AlignVCenter : Qt.AlignLeft
                Item {
                    width: 40
                    height: 40
                    anchors.verticalCenter: parent.verticalCenter
                    WorkspaceIconButton {
                        objectName: "jobsRefresh"
                        anchors.fill: parent
                        iconName: "restart"
                        tooltip: "Refresh shared Jobs"
                        enabled: !page.refreshing
                        opacity: page.refreshing ? 0 : 1
                        onClicked: page.refreshJobs()
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        running: page.refreshing
                        visible: page.refreshing
                    }
                }
                WorkspaceButton { objectName: "jobsSendJob"; variant: "outlined"; text: "Send Job"; onClicked: screen.sendJob() }
                WorkspaceButton { objectName: "jobsNewJob"; iconName: "add"; text: "New Job"; onClicked: screen.newJob() }
            }
        }

        // ---- Workspace tabs --------------------------------------------------------------------
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Flickable {
                Layout.fillWidth: true
                Layout.preferredHeight: tabRow.implicitHeight
                contentWidth: tabRow.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Row {
                    id: tabRow
                    spacing: 4
                    Repeater {
                        model: page.tabs
                        delegate: WorkspaceTab {
                            objectName: "jobsTab-" + recordId
                            onTapped: page.selectTab(recordId) // qmllint disable unqualified
                        }
                    }
                }
            }
            WorkspaceDivider { Layout.fillWidth: true }
        }

        // ---- Status chips ------------------------------------------------------------------------
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: page.statusChips
                delegate: StatusChip {
                    required property string recordId
                    objectName: "jobsChip-" + recordId
                    onTapped: page.chooseStatus(recordId) // qmllint disable unqualified
                }
            }
        }

        // ---- Main area -----------------------------------------------------------------------------
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 12
            color: screen.theme.surface
            border.color: screen.theme.outlineVariant
            clip: true
            RowLayout {
                anchors.fill: parent
                anchors.margins: 1
                spacing: 0
                // The list pane.
                ColumnLayout {
                    Layout.preferredWidth: screen.twoPane ? screen.listWidth : -1
                    Layout.fillWidth: !screen.twoPane
                    Layout.fillHeight: true
                    spacing: 0
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.margins: 12
                        spacing: 8
                        WorkspaceTextField {
                            id: search
                            objectName: "jobsSearch"
                            Layout.fillWidth: true
                            Layout.preferredHeight: Math.max(42, 20 * screen.textScale + 20)
                            topPadding: 8
                            bottomPadding: 8
                            leftPadding: 36
                            placeholderText: "Search Jobs"
                            text: page.searchText
                            onTextEdited: page.searchText = text
                            WorkspaceIcon {
                                name: "search"
                                x: 10
                                anchors.verticalCenter: parent.verticalCenter
                                width: 18
                                height: 18
                                color: Theme.onSurfaceVariant
                            }
                        }
                        WorkspaceIconButton {
                            id: sortButton
                            objectName: "jobsSort"
                            iconName: "menu"
                            tooltip: "Sort Jobs"
                            onClicked: sortMenu.popup(sortButton, 0, sortButton.height)
                            Menu {
                                id: sortMenu
                                objectName: "jobsSortMenu"
                                Repeater {
                                    model: page.sorts
                                    delegate: MenuItem {
                                        required property string recordId
                                        required property string label
                                        objectName: "jobsSort-" + recordId
                                        text: label
                                        checkable: true
                                        checked: page.sortKey === recordId // qmllint disable unqualified
                                        onTriggered: page.chooseSort(recordId) // qmllint disable unqualified
                                    }
                                }
                            }
                        }
                    }
                    WorkspaceDivider { Layout.fillWidth: true }
                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        ListView {
                            highlightFollowsCurrentItem: false
                            id: list
                            objectName: "jobsList"
                            anchors.fill: parent
                            clip: true
                            visible: count > 0
                            model: page.rows
                            boundsBehavior: Flickable.StopAtBounds
                            ScrollBar.vertical: ScrollBar {}
                            delegate: JobRow {
                                width: list.width // qmllint disable unqualified
                            }
                        }
                        EmptyState {
                            objectName: "jobsEmpty"
                            anchors.fill: parent
                            visible: page.rows.count === 0
                            icon: page.filtered ? "search" : "jobs"
                            title: page.filtered ? "No matching jobs" : "No jobs in this view"
                            text: page.filtered ? "Try another search or clear the status filter."
                                                : "Jobs bring tasks, documents and deadlines together. Create one to start planning your work."
                            action: WorkspaceButton {
                                objectName: "jobsEmptyAction"
                                variant: page.filtered ? "outlined" : "filled"
                                text: page.filtered ? "Clear filters" : "Create a job"
                                onClicked: page.filtered ? page.clearFilters() : screen.newJob()
                            }
                        }
                    }
                }
                Rectangle {
                    visible: screen.twoPane
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true
                    color: screen.theme.outlineVariant
                }
                WorkspacePageTransition {
                    objectName: "jobsInspectorSlot"
                    visible: screen.twoPane
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    transitionKey: page.shownJobId === "" ? "jobs-empty" : page.shownJobId
                    reduceMotion: screen.state ? screen.state.settings.reduceMotion : false
                    offset: 3
                    beginOpacity: 0.82
                    JobInspector {
                        anchors.fill: parent
                        visible: page.shownJobId !== ""
                        page: page
                        state: screen.state
                        job: page.inspector
                        onAction: (kind) => screen.inspectorAction(kind)
                    }
                    JobsEmptySelection {
                        anchors.fill: parent
                        visible: page.shownJobId === ""
                    }
                }
            }
        }
    }

    component JobRow: Rectangle {
        id: row
        required property string recordId
        required property string title
        required property string detail
        required property string statusTone
        required property string badgeText
        required property string badgeTone
        required property int index
        readonly property bool marked: screen.twoPane && recordId === page.shownJobId // qmllint disable unqualified
        objectName: "jobsRow-" + recordId
        implicitHeight: content.implicitHeight + 24
        color: marked ? Qt.rgba(Theme.primaryContainer.r, Theme.primaryContainer.g,
                                screen.theme.primaryContainer.b, 0.36) // qmllint disable unqualified
                      : (area.containsMouse ? screen.theme.hoverOverlay : "transparent")
        Behavior on color { ColorAnimation { duration: Theme.disableAnimations ? 0 : 200 } }
        Accessible.role: Accessible.ListItem
        Accessible.name: title

        Rectangle {
            width: 3
            height: parent.height
            color: Theme.primary
            opacity: row.marked ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: Theme.disableAnimations ? 0 : 200 } }
        }
        RowLayout {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 16
            anchors.rightMargin: 12
            spacing: 12
            Rectangle {
                objectName: "jobsRowDot-" + row.recordId
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 6
                width: 10
                height: 10
                radius: 5
                color: screen.toneColour(row.statusTone) // qmllint disable unqualified
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                WorkspaceLabel {
                    Layout.fillWidth: true
                    text: row.title
                    font: Theme.titleSmall
                    color: Theme.onSurface
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                WorkspaceLabel {
                    objectName: "jobsRowDetail-" + row.recordId
                    Layout.fillWidth: true
                    text: row.detail
                    font: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Rectangle {
                    visible: row.badgeText !== ""
                    implicitWidth: badge.implicitWidth + 14
                    implicitHeight: badge.implicitHeight + 6
                    radius: height / 2
                    readonly property color tone: screen.toneColour(row.badgeTone, true) // qmllint disable unqualified
                    color: Qt.rgba(tone.r, tone.g, tone.b, 0.10)
                    WorkspaceLabel {
                        id: badge
                        objectName: "jobsRowBadge-" + row.recordId
                        anchors.centerIn: parent
                        text: row.badgeText
                        font: Theme.caption
                        color: parent.tone
                    }
                }
            }
            WorkspaceIcon {
                name: "arrow_forward"
                width: 16
                height: 16
                color: Theme.onSurfaceVariant
            }
        }
        WorkspaceDivider {
            anchors.bottom: parent.bottom
            width: parent.width
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: screen.tapRow(row.recordId) // qmllint disable unqualified
        }
    }

    component WorkspaceTab: Item {
        id: tab
        required property string recordId
        required property string label
        required property int count
        required property bool selected
        signal tapped()
        implicitWidth: tabText.implicitWidth + 24
        implicitHeight: tabText.implicitHeight + 22
        Accessible.role: Accessible.PageTab
        Accessible.name: label
        WorkspaceLabel {
            id: tabText
            objectName: "jobsTabLabel-" + tab.recordId
            anchors.centerIn: parent
            text: tab.label + "  " + tab.count
            font.family: Theme.labelLarge.family
            font.pixelSize: Theme.labelLarge.pixelSize
            font.weight: tab.selected ? Font.Bold : Font.Medium
            color: tab.selected ? Theme.primary : Theme.onSurfaceVariant
        }
        Rectangle {
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            height: 2
            width: tab.selected ? parent.width : 0
            color: Theme.primary
            Behavior on width { NumberAnimation { duration: Theme.disableAnimations ? 0 : 160 } }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: tab.tapped()
        }
    }

    component StatusChip: Rectangle {
        id: chip
        required property string label
        required property bool selected
        signal tapped()
        implicitWidth: chipText.implicitWidth + 24
        implicitHeight: chipText.implicitHeight + 14
        radius: 8
        color: selected ? Theme.secondaryContainer : "transparent"
        border.color: selected ? "transparent" : Theme.outlineVariant
        Accessible.role: Accessible.Button
        Accessible.name: label
        WorkspaceLabel {
            id: chipText
            anchors.centerIn: parent
            text: chip.label
            font: Theme.labelLarge
            color: chip.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: chip.tapped()
        }
    }

    Component {
        id: jobOptionsDialog
        WorkspaceDialog {
            id: options
            objectName: "jobOptions"
            title: "Job options"
            dialogWidth: 420
            property string jobId: ""
            property bool canDelete: false
            OptionEntry {
                objectName: "jobOptionsRecord"
                icon: "description"
                label: "Open full Job record"
                onTapped: { options.done(undefined); JobDialogs.showJobDetails(screen, screen.state, options.jobId) } // qmllint disable unqualified
            }
            OptionEntry {
                objectName: "jobOptionsDelete"
                visible: options.canDelete
                icon: "close"
                label: "Delete Job"
                tone: Theme.error
                onTapped: {
                    const id = options.jobId
                    options.done(undefined)
                    screen.confirmDelete(id)
                }
            }
            actions: [
                WorkspaceButton { objectName: "jobOptionsClose"; variant: "text"; text: "Close"; onClicked: options.done(undefined) }
            ]
        }
    }

    component OptionEntry: Rectangle {
        id: entry
        property string icon
        property string label
        property color tone: Theme.onSurface
        signal tapped()
        width: parent ? parent.width : 0
        implicitHeight: 44
        radius: 8
        color: entryArea.containsMouse ? Theme.hoverOverlay : "transparent"
        Row {
            anchors.verticalCenter: parent.verticalCenter
            x: 10
            spacing: 12
            WorkspaceIcon { name: entry.icon; width: 18; height: 18; color: entry.tone; anchors.verticalCenter: parent.verticalCenter }
            WorkspaceLabel { text: entry.label; font: Theme.labelLarge; color: entry.tone; anchors.verticalCenter: parent.verticalCenter }
        }
        MouseArea { id: entryArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: entry.tapped() }
    }
}
