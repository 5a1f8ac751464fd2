import QtQuick
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// A job's activity record, newest first, from JobLooks.auditRows.
Column {
    id: timeline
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
            width: timeline.width // qmllint disable unqualified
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
