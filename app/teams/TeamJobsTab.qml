import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Qt 6.4's linter sees neither the ids inside delegates and inline components nor the keys of
// the maps the models hand over; the lines that use them say so.

// The Jobs tab of an open team: heading with New job, search and the assignee and status
// filters, the summary line, the jobs table and, beside it, the selected job's inspector.
// Given by TeamWorkspace: state, screenState, teamId (the page's team), team (the open
// team's summary), layoutWidth (available width over the text scale), isCurrentTab.
Item {
    id: tab
    objectName: "team-tab-content-0"
    property PellivaneState state: null
    property TeamsScreenState screenState: null
    property string teamId: ""
    property var team: ({})
    property real layoutWidth: width
    property bool isCurrentTab: false
    readonly property ThemeData theme: Theme
    readonly property bool inspectorShown: jobs.inspector.id !== undefined && (wide || tab.screenState.detailsOpen) // qmllint disable
    readonly property bool wide: layoutWidth >= 1100

    TeamJobsTabModel {
        id: jobs
        screenState: tab.screenState
    }

    function createJob() {
        const dialog = TeamDialogs.showTeamJobEditor(tab, tab.state, tab.teamId)
        if (!dialog) return
        dialog.finished.connect(function(jobId) { // qmllint disable
            if (jobId && tab.screenState && tab.screenState.openTeamId === tab.teamId) jobs.selectJob(jobId)
        })
    }
    function editJob(jobId) {
        if (!jobs.canEditDetails(jobId)) return
        WorkspaceDialogs.showWorkspaceDialog(editDialog, tab, { model: jobs, jobId: jobId })
    }
    function completeJob(jobId) {
        const dialog = JobDialogs.showCompleteJobDialog(tab, tab.state, jobId)
        if (!dialog) return
        dialog.finished.connect(function(note) { if (note !== undefined && note !== null) jobs.completed(jobId) }) // qmllint disable
    }
    function openForm(document) {
        const id = jobs.inspector.id // qmllint disable
        if (document) JobDialogs.showJobDocumentEditor(tab, tab.state, id)
        else JobDialogs.showJobTemplateForm(tab, tab.state, id)
    }
    function openSession(sessionId) {
        tab.screenState.selectedSessionId = sessionId
        WorkspaceDialogs.showWorkspaceDialog(sessionDialog, tab, { screenState: tab.screenState, sessionId: sessionId })
    }

    Component { id: editDialog; TeamEditJobDialog {} }
    Component { id: sessionDialog; TeamSessionDetailsDialog {} }

    TeamTabPage {
        id: page
        objectName: "team-jobs-page"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: tab.inspectorShown && tab.wide ? parent.width - inspectorPanel.width - 16 : parent.width
        screenState: tab.screenState
        heading: TeamTabHeading {
            title: "Team jobs"
            subtitle: "Track, assign and complete shared work."
            TeamTabAction {
                objectName: "team-new-job"
                visible: jobs.canCreate
                primary: true
                text: "New job"
                iconName: "add"
                enabled: tab.screenState.teamWritable
                onClicked: tab.createJob()
            }
        }
        TeamTabFilters {
            width: parent.width
            search: TeamTabSearch {
                hint: "Search team jobs…"
                key: "team-job-search"
                text: tab.screenState.jobQuery
                onEdited: (value) => tab.screenState.jobQuery = value
            }
            filters: [
                TeamTabDropdown {
                    dropdownId: "team-job-assignee-filter"
                    value: tab.screenState.jobAssigneeFilter
                    options: jobs.assigneeValues
                    labels: jobs.assigneeLabels
                    onChosen: (option) => tab.screenState.jobAssigneeFilter = option
                },
                TeamTabDropdown {
                    dropdownId: "team-job-status-filter"
                    value: tab.screenState.jobStatusFilter
                    options: jobs.statusOptions
                    onChosen: (option) => tab.screenState.jobStatusFilter = option
                }
            ]
        }
        Text {
            objectName: "team-jobs-summary"
            width: parent.width
            topPadding: 10
            bottomPadding: 10
            textFormat: Text.PlainText
            text: jobs.summary
            color: tab.theme.onSurfaceVariant
            font.family: tab.theme.bodyMedium.family
            font.pixelSize: 14
        }
        fill: TeamTabTable {
            tableId: "team-jobs"
            screenState: tab.screenState
            highContrast: tab.state ? tab.state.highContrast : false
            model: jobs.rows
            rowHeight: 54
            columns: [29, 17, 20, 15, 18]
            headers: ["Job", "Reference", "Assigned to", "Due", "Status"]
            isSelected: function(rowIndex, row) { return row.recordId === tab.screenState.selectedJobId }
            onTapped: (rowIndex, row) => jobs.selectJob(row.recordId)
            cell: Component {
                Item {
                    id: cellItem
                    property var row
                    property int rowIndex
                    property int column
                    height: 40
                    TeamTabText {
                        visible: cellItem.column !== 2 && cellItem.column !== 4
                        width: parent.width
                        anchors.verticalCenter: parent.verticalCenter
                        lines: cellItem.column === 0 ? 2 : 1
                        primary: cellItem.column === 0
                        font.weight: cellItem.column === 0 ? 600 : 400
                        text: cellItem.column === 0 ? cellItem.row.title
                            : cellItem.column === 1 ? cellItem.row.reference
                            : cellItem.column === 3 ? cellItem.row.due : ""
                    }
                    Row {
                        visible: cellItem.column === 2
                        spacing: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        TeamTabAvatar {
                            visible: cellItem.row.assigneeEmail !== ""
                            size: 34
                            avatar: visible ? tab.screenState.memberAvatar(tab.teamId, cellItem.row.assigneeEmail) : ({}) // qmllint disable unqualified
                        }
                        TeamTabText {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - (cellItem.row.assigneeEmail !== "" ? 42 : 0)
                            text: cellItem.row.assignee
                        }
                    }
                    TeamTabStatus {
                        visible: cellItem.column === 4
                        anchors.verticalCenter: parent.verticalCenter
                        word: cellItem.row.status
                        highContrast: tab.state ? tab.state.highContrast : false // qmllint disable unqualified
                    }
                }
            }
            trailing: Component {
                WorkspaceIconButton {
                    id: menuButton
                    property var row
                    property int rowIndex
                    objectName: "team-job-menu-" + rowIndex
                    iconName: "menu"
                    tooltip: "Job actions"
                    onClicked: {
                        menu.items = jobs.menuItems(row.recordId) // qmllint disable unqualified
                        menu.jobId = row.recordId
                        menu.popup(menuButton, 0, menuButton.height)
                    }
                }
            }
            empty: Component {
                TeamTabEmpty {
                    icon: "briefcase"
                    title: jobs.filtersInUse ? "No jobs match these filters" : "No team jobs yet" // qmllint disable unqualified
                    text: jobs.filtersInUse ? "Clear a filter or search term to see more work." // qmllint disable unqualified
                                            : "Create a job to share work with this team."
                    action: WorkspaceButton {
                        objectName: jobs.filtersInUse ? "team-clear-job-filters" : "team-create-job" // qmllint disable unqualified
                        visible: jobs.filtersInUse || jobs.canCreate // qmllint disable unqualified
                        variant: "text"
                        text: jobs.filtersInUse ? "Clear filters" : "Create a job" // qmllint disable unqualified
                        iconName: jobs.filtersInUse ? "close" : "add" // qmllint disable unqualified
                        onClicked: jobs.filtersInUse ? jobs.clearFilters() : tab.createJob() // qmllint disable unqualified
                    }
                }
            }
        }
    }

    Menu {
        id: menu
        property var items: []
        property string jobId: ""
        Repeater {
            model: menu.items
            delegate: MenuItem {
                required property var modelData
                objectName: "team-job-menu-" + modelData.value
                text: modelData.label
                onTriggered: {
                    if (modelData.value === "view") jobs.selectJob(menu.jobId)
                    else if (modelData.value === "edit") tab.editJob(menu.jobId)
                    else if (modelData.value === "delete") jobs.deleteJob(menu.jobId)
                }
            }
        }
    }

    Rectangle {
        id: scrim
        visible: tab.inspectorShown && !tab.wide
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.32)
        MouseArea { anchors.fill: parent; onClicked: tab.screenState.detailsOpen = false }
    }
    TeamJobInspector {
        id: inspectorPanel
        objectName: "team-job-inspector"
        visible: tab.inspectorShown
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Math.min(380, parent.width)
        job: jobs.inspector
        teamId: tab.teamId
        screenState: tab.screenState
        onCloseRequested: {
            tab.screenState.detailsOpen = false
            if (tab.wide) tab.screenState.selectedJobId = ""
        }
        onClaim: jobs.claimJob(job.id)
        onComplete: tab.completeJob(job.id)
        onApprove: jobs.reviewJob(job.id, true)
        onRequestChanges: jobs.reviewJob(job.id, false)
        onRelease: jobs.releaseJob(job.id)
        onForceRelease: jobs.forceReleaseJob(job.id)
        onEdit: tab.editJob(job.id)
        onRemove: jobs.deleteJob(job.id)
        onOpenAttachment: (document) => tab.openForm(document)
        onOpenSession: (sessionId) => tab.openSession(sessionId)
    }
}
