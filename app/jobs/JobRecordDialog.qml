import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// The job record: where a job belongs, its details, completion and approval, forms, working
// document and activity, with the actions the user may take on it. It shows the job as it
// was when it opened. Opened through JobDialogs.showJobDetails.
WorkspaceDialog {
    id: dialog
    objectName: "jobRecord"
    property PellivaneState state: null
    property JobRecordState record: null
    readonly property real windowHeight: parent ? parent.height : 800
    dialogWidth: 800

    // Dialogs come back typed as QObject; the linter of Qt 6.4 cannot see their signals.
    function whenClosed(opened, handler) {
        if (opened) opened.finished.connect(handler)
    }
    function complete() {
        dialog.whenClosed(JobDialogs.showCompleteJobDialog(dialog.contentItem, dialog.state, dialog.record.jobId),
                          (note) => { if (typeof note === "string" && dialog.opened) dialog.done(undefined) })
    }
    function review() {
        dialog.whenClosed(JobDialogs.showReviewJobDialog(dialog.contentItem, dialog.state, dialog.record.jobId),
                          (choice) => { if (choice !== undefined && choice !== null && dialog.opened) dialog.done(undefined) })
    }
    function removeTeamJob() {
        dialog.whenClosed(JobDialogs.confirmDeleteTeamJob(dialog.contentItem, dialog.state, dialog.record.jobId),
                          (deleted) => { if (deleted === true && dialog.opened) dialog.done(undefined) })
    }

    // Header: tile, title with its line, status.
    RowLayout {
        width: parent.width
        spacing: 14
        Rectangle {
            Layout.preferredWidth: 44; Layout.preferredHeight: 44
            radius: 12
            color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
            WorkspaceIcon { anchors.centerIn: parent; name: "jobs"; color: Theme.primary; width: 22; height: 22 }
        }
        Column {
            Layout.fillWidth: true
            spacing: 2
            Text { objectName: "jobRecordTitle"; textFormat: Text.PlainText; width: parent.width; wrapMode: Text.Wrap; text: dialog.record ? dialog.record.title : ""; color: Theme.onSurface; font: Theme.titleLarge }
            Text { objectName: "jobRecordSubtitle"; textFormat: Text.PlainText; width: parent.width; elide: Text.ElideRight; text: dialog.record ? dialog.record.subtitle : ""; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
        }
        StatusPill { objectName: "jobRecordStatus"; status: dialog.record ? dialog.record.status : "" }
    }

    SmoothScroll {
        id: scroll
        width: parent.width
        height: Math.min(580, body.implicitHeight, Math.max(200, dialog.windowHeight - 240))
        contentHeight: body.implicitHeight
        reduceMotion: dialog.state !== null && dialog.state.settings.reduceMotion

        Column {
            id: body
            width: scroll.width - 12
            spacing: 14

            InlineNotice {
                visible: dialog.record !== null && dialog.record.isSent
                width: parent.width
                text: "This is the recipient’s working copy. You can view its latest progress and documents, but only the recipient can edit it."
            }
            Text {
                objectName: "jobRecordDescription"
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.Wrap
                text: dialog.record ? dialog.record.description : ""
                color: Theme.onSurface
                font: Theme.bodyMedium
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: dialog.record ? dialog.record.chips : null
                    delegate: MetaChip {
                        required property int index
                        required property string chipIcon
                        required property string chipText
                        objectName: "jobRecordChip-" + index
                        icon: chipIcon
                        text: chipText
                    }
                }
            }
            SectionCard {
                visible: dialog.record !== null && dialog.record.showCompletion
                width: parent.width
                title: "Completion and approval"
                Column {
                    width: parent.width
                    spacing: 10
                    JobWorkflowRow {
                        objectName: "jobRecordCompletion"
                        width: parent.width
                        icon: "task"
                        title: dialog.record ? dialog.record.completionTitle : ""
                        detail: dialog.record ? dialog.record.completionDetail : ""
                    }
                    WorkspaceDivider { width: parent.width }
                    JobWorkflowRow {
                        objectName: "jobRecordApproval"
                        width: parent.width
                        icon: dialog.record ? dialog.record.approvalIcon : ""
                        title: dialog.record ? dialog.record.approvalTitle : ""
                        detail: dialog.record ? dialog.record.approvalDetail : ""
                    }
                }
            }
            SectionCard {
                width: parent.width
                title: "Attached templates"
                Column {
                    width: parent.width
                    spacing: 6
                    Text {
                        visible: dialog.record !== null && dialog.record.templates.count === 0
                        textFormat: Text.PlainText
                        text: "No template has been attached to this Job."
                        color: Theme.onSurfaceVariant
                        font: Theme.bodySmall
                    }
                    Repeater {
                        model: dialog.record ? dialog.record.templates : null
                        delegate: ItemDelegate {
                            id: templateRow
                            required property string recordId
                            required property string name
                            required property string detail
                            objectName: "jobRecordTemplate-" + recordId
                            width: parent.width
                            contentItem: JobWorkflowRow {
                                icon: "checklist"
                                title: templateRow.name
                                detail: templateRow.detail
                            }
                            onClicked: JobDialogs.showJobTemplateForm(dialog.contentItem, dialog.state, dialog.record.jobId, dialog.record.workReadOnly, false) // qmllint disable unqualified
                        }
                    }
                }
            }
            SectionCard {
                width: parent.width
                title: "Working document"
                Column {
                    width: parent.width
                    Text {
                        visible: dialog.record !== null && !dialog.record.hasDocument
                        textFormat: Text.PlainText
                        text: "No working document is attached."
                        color: Theme.onSurfaceVariant
                        font: Theme.bodySmall
                    }
                    ItemDelegate {
                        id: documentRow
                        objectName: "jobRecordDocument"
                        visible: dialog.record !== null && dialog.record.hasDocument
                        width: parent.width
                        contentItem: JobWorkflowRow {
                            icon: "description"
                            title: dialog.record ? dialog.record.documentTitle : ""
                            detail: dialog.record ? dialog.record.documentDetail : ""
                        }
                        onClicked: JobDialogs.showJobDocumentEditor(dialog.contentItem, dialog.state, dialog.record.jobId, dialog.record.workReadOnly)
                    }
                }
            }
            SectionCard {
                width: parent.width
                title: "Activity record"
                JobAuditTimeline {
                    width: parent.width
                    rows: dialog.record ? dialog.record.auditRows : []
                }
            }
        }
    }

    actions: [
        WorkspaceButton {
            objectName: "jobRecordDelete"
            visible: dialog.record !== null && dialog.record.canDelete
            variant: "text"
            text: "Delete"
            onClicked: dialog.removeTeamJob()
        },
        WorkspaceButton {
            objectName: "jobRecordEdit"
            visible: dialog.record !== null && dialog.record.canEditDetails
            variant: "outlined"
            text: "Edit details"
            onClicked: JobDialogs.showJobEditor(dialog.contentItem, dialog.state, dialog.record.jobId, "")
        },
        WorkspaceButton { objectName: "jobRecordClose"; variant: "text"; text: "Close"; onClicked: dialog.done(undefined) },
        WorkspaceButton {
            objectName: "jobRecordReview"
            visible: dialog.record !== null && dialog.record.canReview
            variant: "outlined"
            text: "Review completion"
            onClicked: dialog.review()
        },
        WorkspaceButton {
            objectName: "jobRecordComplete"
            visible: dialog.record !== null && dialog.record.canComplete
            text: dialog.record ? dialog.record.completeLabel : ""
            onClicked: dialog.complete()
        }
    ]
}
