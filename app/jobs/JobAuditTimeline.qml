import QtQuick
import Brelt

// A job's activity record, newest first, from JobLooks.auditRows.
Column {
    id: timeline
    // The file's ids are in scope in its delegates and inline components; the linter of
    // Qt 6.4 does not see them.
    // qmllint disable unqualified
    property ThemeData theme: Theme
    property var rows: []

    objectName: "jobAuditTimeline"
    spacing: 10
    Repeater {
        model: timeline.rows
        delegate: Column {
            id: entry
            required property var modelData
            required property int index
            width: timeline.width
            spacing: 10
            WorkspaceDivider { visible: entry.index > 0; width: parent.width }
            JobWorkflowRow {
                objectName: "jobAuditRow-" + entry.index
                width: parent.width
                icon: entry.modelData.icon
                title: entry.modelData.title
                detail: entry.modelData.detail
            }
        }
    }
}
