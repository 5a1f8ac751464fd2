import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.
// The job inspector: for the shown job a header, four tabs and the workflow side panel with
// its steps and the one primary action. It holds no state of its own: everything it shows
// comes from the page's `inspector` pane, and every action goes back to the page as `action`.
// Its parts are inline components that take the pane as a typed property and hand their
// actions up as signals, so the linter checks every read inside them.
Item {
    id: inspector
    objectName: "jobInspector"

    property JobsScreenState page: null
    property PellivaneState state: null
    property JobInspectorPane job: null
    property ThemeData theme: Theme

    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1
    readonly property bool wide: width >= 820 && 14 * textScale <= 22
    readonly property bool reduceMotion: state ? state.settings.reduceMotion : false
    readonly property color completionGreen: JobLooks.completionGreen(theme.dark)
    readonly property string shownTab: job ? job.shownTab : "overview"

    // "edit", "form", "document", "review", "signoff", "start", "documentFromForm",
    // "finalRecord", "exportWord", "reassign", "more".
    signal action(string kind)

    // The two layouts read the inspector's ids from inside a Component, which Qt 6.4's linter
    // does not follow: those lines are marked for it.
    Loader {
        anchors.fill: parent
        sourceComponent: inspector.wide ? wideLayout : narrowLayout
    }

    Component {
        id: wideLayout
        RowLayout {
            spacing: 0
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0
                Header {
                    Layout.fillWidth: true
                    Layout.margins: 20
                    Layout.bottomMargin: 0
                    job: inspector.job // qmllint disable unqualified
                    onAction: (kind) => inspector.action(kind)
                    onTabChosen: (key) => inspector.page.setInspectorTab(key)
                }
                WorkspacePageTransition {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    transitionKey: (inspector.job ? inspector.job.jobId : "") + "/" + inspector.shownTab // qmllint disable unqualified
                    reduceMotion: inspector.reduceMotion // qmllint disable unqualified
                    offset: 5
                    beginOpacity: 0.82
                    SmoothScroll {
                        id: bodyScroll
                        anchors.fill: parent
                        reduceMotion: inspector.reduceMotion // qmllint disable unqualified
                        contentHeight: wideBody.implicitHeight + 40
                        TabBody {
                            id: wideBody
                            x: 20
                            y: 16
                            width: bodyScroll.width - 40
                            job: inspector.job // qmllint disable unqualified
                            state: inspector.state // qmllint disable unqualified
                            onAction: (kind) => inspector.action(kind)
                        }
                    }
                }
            }
            WorkspaceResizablePanel {
                objectName: "jobDetailsPanel"
                Layout.fillHeight: true
                panelId: "job-details"
                defaultWidth: 285
                minWidth: 260
                maxWidth: Math.max(260, inspector.width - 530) // qmllint disable unqualified
                open: true
                reduceMotion: inspector.reduceMotion // qmllint disable unqualified
                Rectangle {
                    anchors.fill: parent
                    color: Theme.surfaceContainerLowest
                    SmoothScroll {
                        id: sideScroll
                        anchors.fill: parent
                        reduceMotion: inspector.reduceMotion // qmllint disable unqualified
                        contentHeight: side.implicitHeight + 32
                        SidePanel {
                            id: side
                            x: 16
                            y: 16
                            width: sideScroll.width - 32
                            job: inspector.job // qmllint disable unqualified
                            onAction: (kind) => inspector.action(kind)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: narrowLayout
        SmoothScroll {
            id: column
            reduceMotion: inspector.reduceMotion // qmllint disable unqualified
            contentHeight: narrowColumn.implicitHeight + 40
            ColumnLayout {
                id: narrowColumn
                x: 16
                y: 16
                width: column.width - 32
                spacing: 16
                Header {
                    Layout.fillWidth: true
                    job: inspector.job // qmllint disable unqualified
                    onAction: (kind) => inspector.action(kind)
                    onTabChosen: (key) => inspector.page.setInspectorTab(key)
                }
                TabBody {
                    Layout.fillWidth: true
                    job: inspector.job // qmllint disable unqualified
                    state: inspector.state // qmllint disable unqualified
                    onAction: (kind) => inspector.action(kind)
                }
                WorkspaceDivider { Layout.fillWidth: true }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: narrowSide.implicitHeight + 32
                    radius: 10
                    color: Theme.surfaceContainerLowest
                    SidePanel {
                        id: narrowSide
                        x: 16
                        y: 16
                        width: parent.width - 32
                        job: inspector.job // qmllint disable unqualified
                        onAction: (kind) => inspector.action(kind)
                    }
                }
            }
        }
    }

    // ---- Header --------------------------------------------------------------------------------

    component Header: ColumnLayout {
        id: header
        required property JobInspectorPane job
        signal action(string kind)
        signal tabChosen(string key)
        spacing: 10
        Row {
            spacing: 6
            WorkspaceLabel { text: "Jobs"; font: Theme.labelMedium; color: Theme.primary }
            WorkspaceIcon { name: "arrow_forward"; width: 12; height: 12; color: Theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
            WorkspaceLabel { text: "Job overview"; font: Theme.labelMedium; color: Theme.onSurfaceVariant }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            WorkspaceLabel {
                objectName: "jobInspectorTitle"
                Layout.fillWidth: true
                text: header.job ? header.job.title : ""
                font: Theme.headlineSmall
                color: Theme.onSurface
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            CompletionBadge {
                visible: header.job !== null && header.job.approved
                label: "Approved"
            }
            StatusPill {
                objectName: "jobInspectorStatus"
                visible: !header.job || !header.job.approved
                status: header.job ? header.job.status : ""
            }
            WorkspaceButton {
                objectName: "jobInspectorEdit"
                visible: header.job !== null && header.job.canEdit
                variant: "outlined"
                iconName: "note_edit"
                text: "Edit Job"
                onClicked: header.action("edit")
            }
        }
        Row {
            spacing: 4
            Repeater {
                model: header.job ? header.job.tabs : null
                delegate: PanelTab {
                    required property string recordId
                    objectName: "jobInspectorTab-" + recordId
                    // The header's id, which Qt 6.4's linter does not follow into a delegate.
                    selected: recordId === header.job.shownTab // qmllint disable unqualified
                    onTapped: header.tabChosen(recordId) // qmllint disable unqualified
                }
            }
        }
        WorkspaceDivider { Layout.fillWidth: true }
    }

    component PanelTab: Item {
        id: tab
        required property string label
        property bool selected
        signal tapped()
        implicitWidth: tabLabel.implicitWidth + 20
        implicitHeight: tabLabel.implicitHeight + 18
        Accessible.role: Accessible.PageTab
        Accessible.name: label
        WorkspaceLabel {
            id: tabLabel
            anchors.centerIn: parent
            text: tab.label
            font.family: Theme.labelLarge.family
            font.pixelSize: Theme.labelLarge.pixelSize
            font.weight: tab.selected ? Font.Bold : Font.Medium
            color: tab.selected ? Theme.primary : Theme.onSurfaceVariant
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 2
            visible: tab.selected
            color: Theme.primary
        }
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: tab.tapped() }
    }

    // ---- Tab bodies ----------------------------------------------------------------------------

    component TabBody: ColumnLayout {
        id: body
        required property JobInspectorPane job
        property PellivaneState state: null
        readonly property string shownTab: job ? job.shownTab : "overview"
        signal action(string kind)
        spacing: 14
        // Overview
        ColumnLayout {
            visible: body.shownTab === "overview"
            Layout.fillWidth: true
            spacing: 14
            DetailsStrip { Layout.fillWidth: true; job: body.job }
            WorkspaceDivider { Layout.fillWidth: true }
            Heading { text: "Scope" }
            WorkspaceLabel {
                objectName: "jobInspectorScope"
                Layout.fillWidth: true
                text: body.job ? body.job.description : ""
                wrapMode: Text.Wrap
                font: Theme.bodyMedium
                color: Theme.onSurface
            }
            WorkspaceDivider { Layout.fillWidth: true; visible: body.job !== null && body.job.resourceHeading !== "" }
            Heading {
                visible: body.job !== null && body.job.resourceHeading !== ""
                text: body.job ? body.job.resourceHeading : ""
            }
            Repeater {
                model: body.job ? body.job.resources : null
                delegate: ResourceRow {
                    required property string recordId
                    Layout.fillWidth: true
                    objectName: "jobResource-" + recordId
                    // The body's id, which Qt 6.4's linter does not follow into a delegate.
                    onTriggered: body.action(recordId === "form" ? "form" : "document") // qmllint disable unqualified
                }
            }
            WorkspaceButton {
                objectName: "jobDocumentFromForm"
                visible: body.job !== null && body.job.offerDocumentFromForm
                variant: "text"
                text: "Create document from form (optional)"
                onClicked: body.action("documentFromForm")
            }
            WorkspaceDivider { Layout.fillWidth: true; visible: body.job !== null && body.job.signedOff }
            RowLayout {
                visible: body.job !== null && body.job.signedOff
                spacing: 10
                WorkspaceIcon { name: "check_circle"; width: 20; height: 20; color: JobLooks.completionGreen(Theme.dark); Layout.alignment: Qt.AlignTop }
                ColumnLayout {
                    spacing: 2
                    WorkspaceLabel { objectName: "jobSignedOffLine"; text: body.job ? body.job.signedOffLine : ""; font: Theme.titleSmall; color: Theme.onSurface }
                    WorkspaceLabel {
                        visible: text !== ""
                        text: body.job ? body.job.completedBy : ""
                        font: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                }
            }
        }
        // Form
        ColumnLayout {
            visible: body.shownTab === "form"
            Layout.fillWidth: true
            spacing: 10
            Heading { text: "Forms" }
            Repeater {
                model: body.job ? body.job.formRows : null
                delegate: ResourceRow {
                    required property int index
                    Layout.fillWidth: true
                    objectName: "jobFormRow-" + index
                    icon: "checklist"
                    // The body's id, which Qt 6.4's linter does not follow into a delegate.
                    onTriggered: body.action("form") // qmllint disable unqualified
                }
            }
        }
        // Documents
        ColumnLayout {
            visible: body.shownTab === "documents"
            Layout.fillWidth: true
            spacing: 10
            Heading { text: "Documents" }
            ResourceRow {
                Layout.fillWidth: true
                objectName: "jobDocumentsRow"
                icon: "document"
                title: body.job ? body.job.title : ""
                detail: "Working document"
                actionLabel: "Open document"
                onTriggered: body.action("document")
            }
        }
        // Activity
        ColumnLayout {
            visible: body.shownTab === "activity"
            Layout.fillWidth: true
            spacing: 10
            Heading { text: "Activity" }
            JobAuditTimeline {
                Layout.fillWidth: true
                rows: body.shownTab === "activity" && body.state && body.job ? JobLooks.auditRows(body.state, body.job.jobId) : []
            }
        }
    }

    component Heading: WorkspaceLabel {
        font: Theme.titleSmall
        color: Theme.onSurface
    }

    // Side by side in equal columns with thin rules between them from 480 pixels; narrower
    // the facts wrap, 150 pixels each.
    component DetailsStrip: Item {
        id: strip
        required property JobInspectorPane job
        readonly property string assignee: job ? job.assignee : ""
        readonly property string deadline: job ? job.deadline : ""
        readonly property string workspace: job ? job.workspace : ""
        readonly property bool sideBySide: width >= 480
        implicitHeight: sideBySide ? row.implicitHeight : flow.implicitHeight
        RowLayout {
            id: row
            visible: strip.sideBySide
            width: strip.width
            spacing: 12
            StripFact { icon: "person"; caption: "Assigned to"; value: strip.assignee; objectName: strip.sideBySide ? "jobFactAssignee" : ""; Layout.fillWidth: true; Layout.preferredWidth: 1 }
            Rectangle { Layout.preferredWidth: 1; Layout.fillHeight: true; color: Theme.outlineVariant }
            StripFact { icon: "calendar"; caption: "Deadline"; value: strip.deadline; objectName: strip.sideBySide ? "jobFactDeadline" : ""; Layout.fillWidth: true; Layout.preferredWidth: 1 }
            Rectangle { Layout.preferredWidth: 1; Layout.fillHeight: true; color: Theme.outlineVariant }
            StripFact { icon: "briefcase"; caption: "Workspace"; value: strip.workspace; objectName: strip.sideBySide ? "jobFactWorkspace" : ""; Layout.fillWidth: true; Layout.preferredWidth: 1 }
        }
        Flow {
            id: flow
            visible: !strip.sideBySide
            width: strip.width
            spacing: 12
            StripFact { icon: "person"; caption: "Assigned to"; value: strip.assignee; objectName: strip.sideBySide ? "" : "jobFactAssignee"; width: 150 }
            StripFact { icon: "calendar"; caption: "Deadline"; value: strip.deadline; objectName: strip.sideBySide ? "" : "jobFactDeadline"; width: 150 }
            StripFact { icon: "briefcase"; caption: "Workspace"; value: strip.workspace; objectName: strip.sideBySide ? "" : "jobFactWorkspace"; width: 150 }
        }
    }

    component StripFact: ColumnLayout {
        id: fact
        property string icon
        property string caption
        property string value
        spacing: 4
        WorkspaceLabel { text: fact.caption; font: Theme.caption; color: Theme.onSurfaceVariant }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            WorkspaceIcon { name: fact.icon; width: 16; height: 16; color: Theme.primary; Layout.alignment: Qt.AlignTop }
            WorkspaceLabel {
                objectName: fact.objectName + "Value"
                Layout.fillWidth: true
                text: fact.value
                font: Theme.bodyMedium
                color: Theme.onSurface
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }

    component ResourceRow: Rectangle {
        id: resource
        required property string icon
        required property string title
        required property string detail
        required property string actionLabel
        signal triggered()
        readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1
        readonly property bool stacked: width < 470 || 14 * textScale > 22
        implicitHeight: layout.implicitHeight + 24
        radius: 10
        color: "transparent"
        border.color: Theme.outlineVariant
        GridLayout {
            id: layout
            anchors.fill: parent
            anchors.margins: 12
            columns: resource.stacked ? 2 : 3
            columnSpacing: 12
            rowSpacing: 8
            Rectangle {
                width: 36
                height: 36
                radius: 8
                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
                WorkspaceIcon { anchors.centerIn: parent; name: resource.icon; width: 20; height: 20; color: Theme.primary }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                WorkspaceLabel { Layout.fillWidth: true; text: resource.title; font: Theme.titleSmall; color: Theme.onSurface; wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight }
                WorkspaceLabel { objectName: resource.objectName + "Detail"; Layout.fillWidth: true; text: resource.detail; font: Theme.bodySmall; color: Theme.onSurfaceVariant; wrapMode: Text.Wrap }
            }
            WorkspaceButton {
                objectName: resource.objectName + "Action"
                Layout.columnSpan: resource.stacked ? 2 : 1
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                variant: "outlined"
                text: resource.actionLabel + "  ↗"
                onClicked: resource.triggered()
            }
        }
    }

    // ---- Workflow side panel -------------------------------------------------------------------

    component SidePanel: ColumnLayout {
        id: sidePanel
        required property JobInspectorPane job
        readonly property bool signedOff: job !== null && job.signedOff
        readonly property bool archived: job !== null && job.archived
        signal action(string kind)
        spacing: 12
        WorkspaceLabel { text: "Job workflow"; font: Theme.titleMedium; color: Theme.onSurface }
        CompletionBadge {
            objectName: "jobWorkflowComplete"
            visible: sidePanel.signedOff
            label: "All steps complete"
        }
        WorkspaceLabel {
            objectName: "jobWorkflowLead"
            visible: !sidePanel.signedOff
            Layout.fillWidth: true
            text: sidePanel.job ? sidePanel.job.lead : ""
            wrapMode: Text.Wrap
            font: Theme.bodySmall
            color: Theme.onSurfaceVariant
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Repeater {
                model: sidePanel.job ? sidePanel.job.steps : null
                delegate: WorkflowStep {
                    required property string recordId
                    Layout.fillWidth: true
                    objectName: "jobStep-" + recordId
                }
            }
        }
        WorkspaceButton {
            objectName: "jobPrimaryAction"
            visible: text !== ""
            Layout.fillWidth: true
            text: sidePanel.job ? sidePanel.job.primaryLabel : ""
            onClicked: sidePanel.action(sidePanel.job.primaryKind)
        }
        WorkspaceDivider { Layout.fillWidth: true; visible: sidePanel.archived }
        WorkspaceLabel { visible: sidePanel.archived; text: "Final record"; font: Theme.titleSmall; color: Theme.onSurface }
        WorkspaceButton {
            objectName: "jobOpenFinalRecord"
            visible: sidePanel.archived
            Layout.fillWidth: true
            text: "Open final record"
            onClicked: sidePanel.action("finalRecord")
        }
        WorkspaceButton {
            objectName: "jobExportWord"
            visible: sidePanel.archived && sidePanel.job.hasDocument
            Layout.fillWidth: true
            variant: "outlined"
            text: "Export Word"
            onClicked: sidePanel.action("exportWord")
        }
        SideAction {
            objectName: "jobReassign"
            visible: sidePanel.job !== null && sidePanel.job.managesTeam
            Layout.fillWidth: true
            icon: "people"
            label: "Reassign"
            onTapped: sidePanel.action("reassign")
        }
        SideAction {
            objectName: "jobMoreOptions"
            Layout.fillWidth: true
            icon: "menu"
            label: "More options"
            onTapped: sidePanel.action("more")
        }
    }

    component WorkflowStep: Item {
        id: step
        required property int number
        required property string title
        required property string detail
        required property bool done
        required property bool current
        required property bool attention
        required property bool last
        readonly property color completionGreen: JobLooks.completionGreen(Theme.dark)
        readonly property color tone: attention ? Theme.error
                                     : done ? step.completionGreen
                                     : current ? Theme.primary : Theme.outline
        implicitHeight: Math.max(28, texts.implicitHeight) + (last ? 0 : 16)
        Rectangle {
            id: marker
            width: 26
            height: 26
            radius: 13
            color: step.done || step.current ? step.tone : "transparent"
            border.width: 2
            border.color: step.tone
            WorkspaceIcon {
                anchors.centerIn: parent
                visible: step.done
                name: "check"
                width: 16
                height: 16
                color: Theme.dark ? "black" : "white"
            }
            WorkspaceLabel {
                anchors.centerIn: parent
                visible: !step.done
                text: String(step.number)
                font: Theme.labelMedium
                color: step.current ? Theme.onPrimary : Theme.onSurfaceVariant
            }
        }
        Rectangle {
            visible: !step.last
            x: marker.width / 2 - 1
            y: marker.height + 2
            width: 2
            height: step.height - marker.height - 4
            color: step.done ? Qt.rgba(step.completionGreen.r, step.completionGreen.g, step.completionGreen.b, 0.55)
                             : Theme.outline
        }
        ColumnLayout {
            id: texts
            x: marker.width + 12
            width: step.width - x
            spacing: 2
            WorkspaceLabel {
                objectName: step.objectName + "Title"
                Layout.fillWidth: true
                text: step.title
                font.family: Theme.titleSmall.family
                font.pixelSize: Theme.titleSmall.pixelSize
                font.weight: Font.Bold
                color: step.attention ? Theme.error : Theme.onSurface
                wrapMode: Text.Wrap
            }
            WorkspaceLabel {
                objectName: step.objectName + "Detail"
                Layout.fillWidth: true
                text: step.detail
                font: Theme.bodySmall
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
        }
    }

    component CompletionBadge: Rectangle {
        id: badge
        property string label
        readonly property color completionGreen: JobLooks.completionGreen(Theme.dark)
        implicitWidth: badgeRow.implicitWidth + 16
        implicitHeight: badgeRow.implicitHeight + 8
        radius: 8
        color: Qt.rgba(badge.completionGreen.r, badge.completionGreen.g, badge.completionGreen.b, 0.11)
        Row {
            id: badgeRow
            anchors.centerIn: parent
            spacing: 6
            WorkspaceIcon { name: "check"; width: 14; height: 14; color: badge.completionGreen; anchors.verticalCenter: parent.verticalCenter }
            WorkspaceLabel { text: badge.label; font: Theme.labelMedium; color: badge.completionGreen }
        }
    }

    component SideAction: Rectangle {
        id: sideAction
        property string icon
        property string label
        signal tapped()
        implicitHeight: 44
        radius: 8
        color: area.containsMouse ? Theme.hoverOverlay : "transparent"
        border.color: Theme.outlineVariant
        Accessible.role: Accessible.Button
        Accessible.name: label
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 10
            spacing: 10
            WorkspaceIcon { name: sideAction.icon; width: 18; height: 18; color: Theme.onSurfaceVariant }
            WorkspaceLabel { Layout.fillWidth: true; text: sideAction.label; font: Theme.labelLarge; color: Theme.onSurface }
            WorkspaceIcon { name: "arrow_forward"; width: 14; height: 14; color: Theme.onSurfaceVariant }
        }
        MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: sideAction.tapped() }
    }
}
