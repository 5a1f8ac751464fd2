import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// Qt 6.4's linter sees neither the ids inside delegates and inline components nor the keys of
// the maps the models hand over; the lines that use them say so.

// The Jobs tab of an open team: heading with New job, search and the assignee and status
// filters, the summary line and the jobs table. The selected job's inspector is `inspector`,
// which the attached workspace places beside or over the page.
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
    // The job inspector while a listed job is selected.
    readonly property Component inspector: Object.keys(jobs.inspector).length > 0 ? jobInspector : null

    TeamJobsTabModel {
        id: jobs
        screenState: tab.screenState
    }

    // The dialog openers give back a QObject, whose `finished` the linter of Qt 6.4 cannot
    // see, and the inspector is a map: the lines that read them switch its `type` check off.
    function createJob() {
        const dialog = TeamDialogs.showTeamJobEditor(tab, tab.state, tab.teamId)
        if (!dialog) return
        dialog.finished.connect(function(jobId) { // qmllint disable type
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
        dialog.finished.connect(function(note) { if (note !== undefined && note !== null) jobs.completed(jobId) }) // qmllint disable type
    }
    function openForm(document) {
        const id = jobs.inspector.id // qmllint disable type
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
        anchors.fill: parent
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
            font.pixelSize: Math.round(14 * Theme.textScale)
        }
        fill: TeamTabTable {
            tableId: "team-jobs"
            screenState: tab.screenState
            highContrast: tab.state ? tab.state.settings.highContrast : false
            model: jobs.rows
            rowHeight: 54
            // Narrow enough that at 150 % text a 1280-pixel window shows every column and
            // the row menu without scrolling sideways.
            minWidth: 660
            columns: [29, 17, 20, 15, 18]
            headers: ["Job", "Reference", "Assigned to", "Due", "Status"]
            isSelected: function(rowIndex, row) { return row.recordId === tab.screenState.selectedJobId }
            onTapped: (rowIndex, row) => jobs.selectJob(row.recordId)
            // One cell builds only its own column's content: rows are built while scrolling.
            cell: Component {
                Loader {
                    id: cellItem
                    property var row
                    property int rowIndex
                    property int column
                    // Follows its slot, so a row built before the table settled still fits.
                    width: parent ? parent.width : 0
                    height: 40
                    sourceComponent: [textCell, textCell, assigneeCell, textCell, statusCell][column]
                    Component {
                        id: textCell
                        Item {
                            TeamTabText {
                                width: parent.width
                                anchors.verticalCenter: parent.verticalCenter
                                lines: cellItem.column === 0 ? 2 : 1 // qmllint disable unqualified
                                primary: cellItem.column === 0 // qmllint disable unqualified
                                font.weight: cellItem.column === 0 ? 600 : 400 // qmllint disable unqualified
                                text: cellItem.column === 0 ? cellItem.row.title // qmllint disable unqualified
                                    : cellItem.column === 1 ? cellItem.row.reference : cellItem.row.due
                            }
                        }
                    }
                    Component {
                        id: assigneeCell
                        Item {
                            TeamTabAvatar {
                                id: assigneeAvatar
                                visible: cellItem.row.assigneeEmail !== "" // qmllint disable unqualified
                                anchors.verticalCenter: parent.verticalCenter
                                size: 34
                                avatar: visible ? tab.screenState.memberAvatar(tab.teamId, cellItem.row.assigneeEmail) : ({}) // qmllint disable unqualified
                            }
                            TeamTabText {
                                anchors.verticalCenter: parent.verticalCenter
                                x: assigneeAvatar.visible ? 42 : 0
                                width: parent.width - x
                                text: cellItem.row.assignee // qmllint disable unqualified
                            }
                        }
                    }
                    Component {
                        id: statusCell
                        Item {
                            TeamTabStatus {
                                anchors.verticalCenter: parent.verticalCenter
                                word: cellItem.row.status // qmllint disable unqualified
                                highContrast: tab.state ? tab.state.settings.highContrast : false // qmllint disable unqualified
                            }
                        }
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

    Component {
        id: jobInspector
        TeamJobInspector {
            job: jobs.inspector // qmllint disable unqualified
            teamId: tab.teamId // qmllint disable unqualified
            screenState: tab.screenState // qmllint disable unqualified
            errorText: tab.screenState ? tab.screenState.errorNotice : "" // qmllint disable unqualified
            onCloseRequested: tab.screenState.closeAttachedDetails() // qmllint disable unqualified
            onDismissError: tab.screenState.dismissError() // qmllint disable unqualified
            onClaim: jobs.claimJob(jobs.inspector.id) // qmllint disable unqualified
            onComplete: tab.completeJob(jobs.inspector.id) // qmllint disable unqualified
            onApprove: JobDialogs.showReviewJobDialog(tab, tab.state, jobs.inspector.id, true) // qmllint disable unqualified
            onRequestChanges: JobDialogs.showReviewJobDialog(tab, tab.state, jobs.inspector.id, false) // qmllint disable unqualified
            onRelease: jobs.releaseJob(jobs.inspector.id) // qmllint disable unqualified
            onForceRelease: jobs.forceReleaseJob(jobs.inspector.id) // qmllint disable unqualified
            onEdit: tab.editJob(jobs.inspector.id) // qmllint disable unqualified
            onRemove: jobs.deleteJob(jobs.inspector.id) // qmllint disable unqualified
            onOpenAttachment: (document) => tab.openForm(document)
            onOpenSession: (sessionId) => tab.openSession(sessionId)
        }
    }
}
