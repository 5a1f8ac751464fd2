import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The file's ids are in scope in its inline components and delegates; the linter of Qt 6.4
// does not see them.
// qmllint disable unqualified

// The job inspector: for the shown job a header, four tabs and the workflow side panel with
// its steps and the one primary action. It holds no state of its own: everything it shows
// comes from the page's `inspector` map, and every action goes back to the page as `action`.
Item {
    id: inspector
    objectName: "jobInspector"

    property JobsScreenState page: null
    property PellivaneState state: null
    property var job: ({})
    property ThemeData theme: Theme

    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1
    readonly property bool wide: width >= 820 && 14 * textScale <= 22
    readonly property bool reduceMotion: state ? state.settings.reduceMotion : false
    readonly property color completionGreen: JobLooks.completionGreen(theme.dark)
    readonly property string shownTab: job.shownTab !== undefined ? job.shownTab : "overview"

    // "edit", "form", "document", "review", "signoff", "start", "documentFromForm",
    // "finalRecord", "exportWord", "reassign", "more".
    signal action(string kind)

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
                }
                WorkspacePageTransition {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    transitionKey: (inspector.job.id || "") + "/" + inspector.shownTab
                    reduceMotion: inspector.reduceMotion
                    offset: 5
                    beginOpacity: 0.82
                    SmoothScroll {
                        id: bodyScroll
                        anchors.fill: parent
                        reduceMotion: inspector.reduceMotion
                        contentHeight: wideBody.implicitHeight + 40
                        TabBody {
                            id: wideBody
                            x: 20
                            y: 16
                            width: bodyScroll.width - 40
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
                maxWidth: Math.max(260, inspector.width - 530)
                open: true
                reduceMotion: inspector.reduceMotion
                Rectangle {
                    anchors.fill: parent
                    color: inspector.theme.surfaceContainerLowest
                    SmoothScroll {
                        id: sideScroll
                        anchors.fill: parent
                        reduceMotion: inspector.reduceMotion
                        contentHeight: side.implicitHeight + 32
                        SidePanel {
                            id: side
                            x: 16
                            y: 16
                            width: sideScroll.width - 32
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
            reduceMotion: inspector.reduceMotion
            contentHeight: narrowColumn.implicitHeight + 40
            ColumnLayout {
                id: narrowColumn
                x: 16
                y: 16
                width: column.width - 32
                spacing: 16
                Header { Layout.fillWidth: true }
                TabBody { Layout.fillWidth: true }
                WorkspaceDivider { Layout.fillWidth: true }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: narrowSide.implicitHeight + 32
                    radius: 10
                    color: inspector.theme.surfaceContainerLowest
                    SidePanel {
                        id: narrowSide
                        x: 16
                        y: 16
                        width: parent.width - 32
                    }
                }
            }
        }
    }

    // ---- Header --------------------------------------------------------------------------------

    component Header: ColumnLayout {
        spacing: 10
        Row {
            spacing: 6
            WorkspaceLabel { text: "Jobs"; font: inspector.theme.labelMedium; color: inspector.theme.primary }
            WorkspaceIcon { name: "arrow_forward"; width: 12; height: 12; color: inspector.theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
            WorkspaceLabel { text: "Job overview"; font: inspector.theme.labelMedium; color: inspector.theme.onSurfaceVariant }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            WorkspaceLabel {
                objectName: "jobInspectorTitle"
                Layout.fillWidth: true
                text: inspector.job.title || ""
                font: inspector.theme.headlineSmall
                color: inspector.theme.onSurface
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            CompletionBadge {
                visible: inspector.job.approved === true
                label: "Approved"
            }
            StatusPill {
                objectName: "jobInspectorStatus"
                visible: inspector.job.approved !== true
                status: inspector.job.status || ""
            }
            WorkspaceButton {
                objectName: "jobInspectorEdit"
                visible: inspector.job.canEdit === true
                variant: "outlined"
                iconName: "note_edit"
                text: "Edit Job"
                onClicked: inspector.action("edit")
            }
        }
        Row {
            spacing: 4
            Repeater {
                model: inspector.job.tabs || []
                delegate: PanelTab {
                    required property var modelData
                    objectName: "jobInspectorTab-" + modelData.key
                    label: modelData.label
                    selected: modelData.key === inspector.shownTab
                    onTapped: inspector.page.setInspectorTab(modelData.key)
                }
            }
        }
        WorkspaceDivider { Layout.fillWidth: true }
    }

    component PanelTab: Item {
        id: tab
        property string label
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
            font.family: inspector.theme.labelLarge.family
            font.pixelSize: inspector.theme.labelLarge.pixelSize
            font.weight: tab.selected ? Font.Bold : Font.Medium
            color: tab.selected ? inspector.theme.primary : inspector.theme.onSurfaceVariant
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 2
            visible: tab.selected
            color: inspector.theme.primary
        }
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: tab.tapped() }
    }

    // ---- Tab bodies ----------------------------------------------------------------------------

    component TabBody: ColumnLayout {
        spacing: 14
        // Overview
        ColumnLayout {
            visible: inspector.shownTab === "overview"
            Layout.fillWidth: true
            spacing: 14
            DetailsStrip { Layout.fillWidth: true }
            WorkspaceDivider { Layout.fillWidth: true }
            Heading { text: "Scope" }
            WorkspaceLabel {
                objectName: "jobInspectorScope"
                Layout.fillWidth: true
                text: inspector.job.description || ""
                wrapMode: Text.Wrap
                font: inspector.theme.bodyMedium
                color: inspector.theme.onSurface
            }
            WorkspaceDivider { Layout.fillWidth: true; visible: (inspector.job.resourceHeading || "") !== "" }
            Heading {
                visible: (inspector.job.resourceHeading || "") !== ""
                text: inspector.job.resourceHeading || ""
            }
            Repeater {
                model: inspector.job.resources || []
                delegate: ResourceRow {
                    required property var modelData
                    Layout.fillWidth: true
                    objectName: "jobResource-" + modelData.key
                    icon: modelData.icon
                    title: modelData.title
                    detail: modelData.detail
                    actionLabel: modelData.action
                    onTriggered: inspector.action(modelData.key === "form" ? "form" : "document")
                }
            }
            WorkspaceButton {
                objectName: "jobDocumentFromForm"
                visible: inspector.job.offerDocumentFromForm === true
                variant: "text"
                text: "Create document from form (optional)"
                onClicked: inspector.action("documentFromForm")
            }
            WorkspaceDivider { Layout.fillWidth: true; visible: inspector.job.signedOff === true }
            RowLayout {
                visible: inspector.job.signedOff === true
                spacing: 10
                WorkspaceIcon { name: "check_circle"; width: 20; height: 20; color: inspector.completionGreen; Layout.alignment: Qt.AlignTop }
                ColumnLayout {
                    spacing: 2
                    WorkspaceLabel { objectName: "jobSignedOffLine"; text: inspector.job.signedOffLine || ""; font: inspector.theme.titleSmall; color: inspector.theme.onSurface }
                    WorkspaceLabel {
                        visible: (inspector.job.completedBy || "") !== ""
                        text: inspector.job.completedBy || ""
                        font: inspector.theme.bodySmall
                        color: inspector.theme.onSurfaceVariant
                    }
                }
            }
        }
        // Form
        ColumnLayout {
            visible: inspector.shownTab === "form"
            Layout.fillWidth: true
            spacing: 10
            Heading { text: "Forms" }
            Repeater {
                model: inspector.job.formRows || []
                delegate: ResourceRow {
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    objectName: "jobFormRow-" + index
                    icon: "checklist"
                    title: modelData.title
                    detail: modelData.detail
                    actionLabel: modelData.action
                    onTriggered: inspector.action("form")
                }
            }
        }
        // Documents
        ColumnLayout {
            visible: inspector.shownTab === "documents"
            Layout.fillWidth: true
            spacing: 10
            Heading { text: "Documents" }
            ResourceRow {
                Layout.fillWidth: true
                objectName: "jobDocumentsRow"
                icon: "document"
                title: inspector.job.title || ""
                detail: "Working document"
                actionLabel: "Open document"
                onTriggered: inspector.action("document")
            }
        }
        // Activity
        ColumnLayout {
            visible: inspector.shownTab === "activity"
            Layout.fillWidth: true
            spacing: 10
            Heading { text: "Activity" }
            JobAuditTimeline {
                Layout.fillWidth: true
                rows: inspector.shownTab === "activity" && inspector.state ? JobLooks.auditRows(inspector.state, inspector.job.id || "") : []
            }
        }
    }

    component Heading: WorkspaceLabel {
        font: inspector.theme.titleSmall
        color: inspector.theme.onSurface
    }

    // Side by side in equal columns with thin rules between them from 480 pixels; narrower
    // the facts wrap, 150 pixels each.
    component DetailsStrip: Item {
        id: strip
        readonly property bool sideBySide: width >= 480
        implicitHeight: sideBySide ? row.implicitHeight : flow.implicitHeight
        RowLayout {
            id: row
            visible: strip.sideBySide
            width: strip.width
            spacing: 12
            StripFact { icon: "person"; caption: "Assigned to"; value: inspector.job.assignee || ""; objectName: strip.sideBySide ? "jobFactAssignee" : ""; Layout.fillWidth: true; Layout.preferredWidth: 1 }
            Rectangle { Layout.preferredWidth: 1; Layout.fillHeight: true; color: inspector.theme.outlineVariant }
            StripFact { icon: "calendar"; caption: "Deadline"; value: inspector.job.deadline || ""; objectName: strip.sideBySide ? "jobFactDeadline" : ""; Layout.fillWidth: true; Layout.preferredWidth: 1 }
            Rectangle { Layout.preferredWidth: 1; Layout.fillHeight: true; color: inspector.theme.outlineVariant }
            StripFact { icon: "briefcase"; caption: "Workspace"; value: inspector.job.workspace || ""; objectName: strip.sideBySide ? "jobFactWorkspace" : ""; Layout.fillWidth: true; Layout.preferredWidth: 1 }
        }
        Flow {
            id: flow
            visible: !strip.sideBySide
            width: strip.width
            spacing: 12
            StripFact { icon: "person"; caption: "Assigned to"; value: inspector.job.assignee || ""; objectName: strip.sideBySide ? "" : "jobFactAssignee"; width: 150 }
            StripFact { icon: "calendar"; caption: "Deadline"; value: inspector.job.deadline || ""; objectName: strip.sideBySide ? "" : "jobFactDeadline"; width: 150 }
            StripFact { icon: "briefcase"; caption: "Workspace"; value: inspector.job.workspace || ""; objectName: strip.sideBySide ? "" : "jobFactWorkspace"; width: 150 }
        }
    }

    component StripFact: ColumnLayout {
        id: fact
        property string icon
        property string caption
        property string value
        spacing: 4
        WorkspaceLabel { text: fact.caption; font: inspector.theme.caption; color: inspector.theme.onSurfaceVariant }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            WorkspaceIcon { name: fact.icon; width: 16; height: 16; color: inspector.theme.primary; Layout.alignment: Qt.AlignTop }
            WorkspaceLabel {
                objectName: fact.objectName + "Value"
                Layout.fillWidth: true
                text: fact.value
                font: inspector.theme.bodyMedium
                color: inspector.theme.onSurface
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }

    component ResourceRow: Rectangle {
        id: resource
        property string icon
        property string title
        property string detail
        property string actionLabel
        signal triggered()
        readonly property bool stacked: width < 470 || 14 * inspector.textScale > 22
        implicitHeight: layout.implicitHeight + 24
        radius: 10
        color: "transparent"
        border.color: inspector.theme.outlineVariant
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
                color: Qt.rgba(inspector.theme.primary.r, inspector.theme.primary.g, inspector.theme.primary.b, 0.12)
                WorkspaceIcon { anchors.centerIn: parent; name: resource.icon; width: 20; height: 20; color: inspector.theme.primary }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                WorkspaceLabel { Layout.fillWidth: true; text: resource.title; font: inspector.theme.titleSmall; color: inspector.theme.onSurface; wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight }
                WorkspaceLabel { objectName: resource.objectName + "Detail"; Layout.fillWidth: true; text: resource.detail; font: inspector.theme.bodySmall; color: inspector.theme.onSurfaceVariant; wrapMode: Text.Wrap }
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
        spacing: 12
        WorkspaceLabel { text: "Job workflow"; font: inspector.theme.titleMedium; color: inspector.theme.onSurface }
        CompletionBadge {
            objectName: "jobWorkflowComplete"
            visible: inspector.job.signedOff === true
            label: "All steps complete"
        }
        WorkspaceLabel {
            objectName: "jobWorkflowLead"
            visible: inspector.job.signedOff !== true
            Layout.fillWidth: true
            text: inspector.job.lead || ""
            wrapMode: Text.Wrap
            font: inspector.theme.bodySmall
            color: inspector.theme.onSurfaceVariant
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Repeater {
                model: inspector.job.steps || []
                delegate: WorkflowStep {
                    required property var modelData
                    Layout.fillWidth: true
                    objectName: "jobStep-" + modelData.key
                    number: modelData.number
                    title: modelData.title
                    detail: modelData.detail
                    done: modelData.done
                    current: modelData.current
                    attention: modelData.attention
                    last: modelData.last
                }
            }
        }
        WorkspaceButton {
            objectName: "jobPrimaryAction"
            visible: (inspector.job.primaryLabel || "") !== ""
            Layout.fillWidth: true
            text: inspector.job.primaryLabel || ""
            onClicked: inspector.action(inspector.job.primaryKind)
        }
        WorkspaceDivider { Layout.fillWidth: true; visible: inspector.job.archived === true }
        WorkspaceLabel { visible: inspector.job.archived === true; text: "Final record"; font: inspector.theme.titleSmall; color: inspector.theme.onSurface }
        WorkspaceButton {
            objectName: "jobOpenFinalRecord"
            visible: inspector.job.archived === true
            Layout.fillWidth: true
            text: "Open final record"
            onClicked: inspector.action("finalRecord")
        }
        WorkspaceButton {
            objectName: "jobExportWord"
            visible: inspector.job.archived === true && inspector.job.hasDocument === true
            Layout.fillWidth: true
            variant: "outlined"
            text: "Export Word"
            onClicked: inspector.action("exportWord")
        }
        SideAction {
            objectName: "jobReassign"
            visible: inspector.job.managesTeam === true
            Layout.fillWidth: true
            icon: "people"
            label: "Reassign"
            onTapped: inspector.action("reassign")
        }
        SideAction {
            objectName: "jobMoreOptions"
            Layout.fillWidth: true
            icon: "menu"
            label: "More options"
            onTapped: inspector.action("more")
        }
    }

    component WorkflowStep: Item {
        id: step
        property int number
        property string title
        property string detail
        property bool done
        property bool current
        property bool attention
        property bool last
        readonly property color tone: attention ? inspector.theme.error
                                     : done ? inspector.completionGreen
                                     : current ? inspector.theme.primary : inspector.theme.outline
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
                color: inspector.theme.dark ? "black" : "white"
            }
            WorkspaceLabel {
                anchors.centerIn: parent
                visible: !step.done
                text: String(step.number)
                font: inspector.theme.labelMedium
                color: step.current ? inspector.theme.onPrimary : inspector.theme.onSurfaceVariant
            }
        }
        Rectangle {
            visible: !step.last
            x: marker.width / 2 - 1
            y: marker.height + 2
            width: 2
            height: step.height - marker.height - 4
            color: step.done ? Qt.rgba(inspector.completionGreen.r, inspector.completionGreen.g, inspector.completionGreen.b, 0.55)
                             : inspector.theme.outline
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
                font.family: inspector.theme.titleSmall.family
                font.pixelSize: inspector.theme.titleSmall.pixelSize
                font.weight: Font.Bold
                color: step.attention ? inspector.theme.error : inspector.theme.onSurface
                wrapMode: Text.Wrap
            }
            WorkspaceLabel {
                objectName: step.objectName + "Detail"
                Layout.fillWidth: true
                text: step.detail
                font: inspector.theme.bodySmall
                color: inspector.theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
        }
    }

    component CompletionBadge: Rectangle {
        id: badge
        property string label
        implicitWidth: badgeRow.implicitWidth + 16
        implicitHeight: badgeRow.implicitHeight + 8
        radius: 8
        color: Qt.rgba(inspector.completionGreen.r, inspector.completionGreen.g, inspector.completionGreen.b, 0.11)
        Row {
            id: badgeRow
            anchors.centerIn: parent
            spacing: 6
            WorkspaceIcon { name: "check"; width: 14; height: 14; color: inspector.completionGreen; anchors.verticalCenter: parent.verticalCenter }
            WorkspaceLabel { text: badge.label; font: inspector.theme.labelMedium; color: inspector.completionGreen }
        }
    }

    component SideAction: Rectangle {
        id: sideAction
        property string icon
        property string label
        signal tapped()
        implicitHeight: 44
        radius: 8
        color: area.containsMouse ? inspector.theme.hoverOverlay : "transparent"
        border.color: inspector.theme.outlineVariant
        Accessible.role: Accessible.Button
        Accessible.name: label
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 10
            spacing: 10
            WorkspaceIcon { name: sideAction.icon; width: 18; height: 18; color: inspector.theme.onSurfaceVariant }
            WorkspaceLabel { Layout.fillWidth: true; text: sideAction.label; font: inspector.theme.labelLarge; color: inspector.theme.onSurface }
            WorkspaceIcon { name: "arrow_forward"; width: 14; height: 14; color: inspector.theme.onSurfaceVariant }
        }
        MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: sideAction.tapped() }
    }
}
