import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Beside the reading: the reader's progress in the path, its two documents, the official
// guidance of the open step, the outside course options and the person's own record of
// outside training. Every control that starts an action is disabled while one runs.
Flickable {
    id: pane
    objectName: "training-resources-pane"
    property ThemeData theme: Theme
    property TrainingScreenState training: null
    // The item whose window hosts the dialogs.
    property Item host: pane
    readonly property bool busy: training ? training.busy : true
    readonly property var record: training ? training.record : ({course: "", provider: "", completed: "", reference: "", review: "", url: ""})

    contentHeight: column.implicitHeight + 40
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    function toTop() { contentY = 0 }

    // One of the path's two documents and its save button.
    component DownloadRow: Rectangle {
        id: row
        // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
        readonly property TrainingResourcesPane outerPane: pane // qmllint disable unqualified
        property bool workbook: false
        readonly property string asset: "assets/training/" + (row.outerPane.training ? row.outerPane.training.pathId : "") + (workbook ? "-workbook.pdf" : "-guide.pdf")
        implicitHeight: rowContent.implicitHeight + 20
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: row.outerPane.theme.outlineVariant
        RowLayout {
            id: rowContent
            x: 12
            y: 10
            width: row.width - 24
            spacing: 10
            TrainingIcon {
                visible: row.workbook
                width: 22; height: 22
                name: "workbook"
                color: row.outerPane.theme.primary
            }
            WorkspaceIcon {
                visible: !row.workbook
                width: 22; height: 22
                name: "pdf"
                color: row.outerPane.theme.primary
            }
            Column {
                Layout.fillWidth: true
                WorkspaceText {
                    width: parent.width
                    text: row.workbook ? "Practice workbook" : "Learning & course guide"
                    font: row.outerPane.theme.labelLarge
                }
                WorkspaceText {
                    width: parent.width
                    text: row.workbook ? "PDF · prompts, checklists & notes" : "PDF · all five steps & sources"
                    font: row.outerPane.theme.bodySmall
                    color: row.outerPane.theme.onSurfaceVariant
                }
            }
            WorkspaceButton {
                objectName: row.workbook ? "training-download-workbook" : "training-download-guide"
                variant: "text"
                iconName: "download"
                text: row.outerPane.training && row.outerPane.training.busyAction === row.asset ? "Saving PDF…" : "Save PDF"
                enabled: !row.outerPane.busy
                onClicked: row.outerPane.training.download(row.workbook, row.outerPane.host)
            }
        }
    }

    ColumnLayout {
        id: column
        x: 18
        y: 20
        width: pane.width - 36
        spacing: 12

        TrainingSectionHeading {
            Layout.fillWidth: true
            title: "Your learning"
            caption: "Saved for this account on this device."
        }
        RowLayout {
            Layout.fillWidth: true
            WorkspaceText {
                objectName: "training-resources-count"
                text: pane.training ? pane.training.reviewedCount + " of " + Labels.countLabel(pane.training.stepCount, "step") + " reviewed" : ""
                wrapMode: Text.NoWrap
            }
            WorkspaceIcon {
                visible: pane.training !== null && pane.training.pathReviewed
                name: "check"
                color: pane.theme.primary
                width: 16; height: 16
            }
            Item { Layout.fillWidth: true }
        }
        Rectangle {
            Layout.fillWidth: true
            height: 4
            radius: 2
            color: pane.theme.surfaceContainerHighest
            Accessible.role: Accessible.ProgressBar
            Accessible.name: "Guide reading progress"
            Accessible.description: pane.training ? pane.training.reviewedCount + " of " + pane.training.stepCount + " reviewed" : ""
            Rectangle {
                width: parent.width * (pane.training && pane.training.stepCount > 0 ? pane.training.reviewedCount / pane.training.stepCount : 0)
                height: parent.height
                radius: 2
                color: pane.theme.primary
            }
        }

        WorkspaceDivider { Layout.fillWidth: true }
        TrainingSectionHeading {
            Layout.fillWidth: true
            title: "Downloadable documents"
            caption: "Original Brelt guides. Available offline, with source links and section-by-section checklists."
        }
        DownloadRow { Layout.fillWidth: true; workbook: false }
        DownloadRow { Layout.fillWidth: true; workbook: true }
        WorkspaceText {
            objectName: "training-workbook-section"
            Layout.fillWidth: true
            text: pane.training ? "You are on workbook section " + (pane.training.stepIndex + 1) + "." : ""
            font: pane.theme.bodySmall
            color: pane.theme.onSurfaceVariant
        }

        WorkspaceDivider { Layout.fillWidth: true }
        TrainingSectionHeading {
            Layout.fillWidth: true
            title: "Read the official guidance"
        }
        Repeater {
            model: pane.training ? pane.training.sources : null
            delegate: WorkspaceButton {
                id: sourceButton
                // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                readonly property TrainingResourcesPane outerPane: pane // qmllint disable unqualified
                required property string title
                required property string publisher
                required property string address
                objectName: "training-source-" + title
                Layout.fillWidth: true
                variant: "outlined"
                enabled: !sourceButton.outerPane.busy
                onClicked: sourceButton.outerPane.training.openWeb(title, address, sourceButton.outerPane.host)
                implicitHeight: sourceText.implicitHeight + 20
                contentItem: RowLayout {
                    spacing: 10
                    Column {
                        id: sourceText
                        Layout.fillWidth: true
                        WorkspaceText {
                            width: parent.width
                            text: sourceButton.title
                            font: sourceButton.outerPane.theme.labelLarge
                            color: sourceButton.foreground
                        }
                        WorkspaceText {
                            width: parent.width
                            text: sourceButton.publisher
                            font: sourceButton.outerPane.theme.bodySmall
                            color: sourceButton.outerPane.theme.onSurfaceVariant
                        }
                    }
                    TrainingIcon {
                        width: 16; height: 16
                        name: "open_in_new"
                        color: sourceButton.foreground
                    }
                }
            }
        }

        WorkspaceDivider { Layout.fillWidth: true }
        TrainingSectionHeading {
            Layout.fillWidth: true
            title: "External training"
            caption: "Compare the course scope and outcome before you book. Provider terms and fees apply."
        }
        Repeater {
            model: pane.training ? pane.training.providers : null
            delegate: Rectangle {
                id: providerCard
                // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                readonly property TrainingResourcesPane outerPane: pane // qmllint disable unqualified
                required property int index
                required property string course
                required property string organisation
                required property string description
                required property string award
                required property string address
                Layout.fillWidth: true
                implicitHeight: providerColumn.implicitHeight + 24
                radius: 8
                color: "transparent"
                border.width: 1
                border.color: providerCard.outerPane.theme.outlineVariant
                Column {
                    id: providerColumn
                    x: 12
                    y: 12
                    width: providerCard.width - 24
                    spacing: 6
                    WorkspaceText {
                        width: parent.width
                        text: providerCard.organisation
                        font: providerCard.outerPane.theme.labelSmall
                        color: providerCard.outerPane.theme.primary
                    }
                    WorkspaceText {
                        width: parent.width
                        text: providerCard.course
                        font: providerCard.outerPane.theme.titleSmall
                    }
                    WorkspaceText {
                        width: parent.width
                        text: providerCard.description
                        font: providerCard.outerPane.theme.bodySmall
                    }
                    WorkspaceText {
                        width: parent.width
                        text: providerCard.award
                        font: providerCard.outerPane.theme.bodySmall
                        color: providerCard.outerPane.theme.onSurfaceVariant
                    }
                    WorkspaceButton {
                        objectName: "training-provider-" + providerCard.index
                        variant: "outlined"
                        iconName: ""
                        text: "View course / provider"
                        enabled: !providerCard.outerPane.busy
                        onClicked: providerCard.outerPane.training.openWeb(providerCard.course, providerCard.address, providerCard.outerPane.host)
                    }
                }
            }
        }

        WorkspaceDivider { Layout.fillWidth: true }
        TrainingSectionHeading {
            Layout.fillWidth: true
            title: "External training record"
            caption: "Your own record, not verified by Brelt."
        }
        WorkspaceText {
            Layout.fillWidth: true
            visible: !(pane.training && pane.training.hasRecord)
            text: "Completed training elsewhere? Keep its details alongside your reading progress."
            color: pane.theme.onSurfaceVariant
        }
        Column {
            objectName: "training-record-block"
            Layout.fillWidth: true
            visible: pane.training !== null && pane.training.hasRecord
            spacing: 3
            WorkspaceText {
                objectName: "training-record-heading"
                width: parent.width
                text: pane.record.course
                font: pane.theme.titleSmall
            }
            WorkspaceText {
                width: parent.width
                text: pane.record.provider
            }
            WorkspaceText {
                objectName: "training-record-completed"
                width: parent.width
                text: pane.record.completed
                color: pane.theme.onSurfaceVariant
            }
            WorkspaceText {
                width: parent.width
                visible: text !== ""
                text: pane.record.reference
                color: pane.theme.onSurfaceVariant
            }
            WorkspaceText {
                width: parent.width
                visible: text !== ""
                text: pane.record.review
                color: pane.theme.onSurfaceVariant
            }
            WorkspaceButton {
                objectName: "training-record-link"
                visible: pane.record.url !== ""
                variant: "text"
                leftPadding: 0
                text: "Open saved evidence link"
                enabled: !pane.busy
                onClicked: pane.training.openWeb("Your saved verification link", pane.record.url, pane.host)
            }
        }
        WorkspaceButton {
            objectName: "training-add-record"
            variant: "outlined"
            iconName: "note_edit"
            text: pane.training && pane.training.hasRecord ? "Edit personal record" : "Record completed training"
            enabled: pane.training !== null && pane.training.canSave
            onClicked: pane.training.editRecord(pane.host)
        }
        WorkspaceButton {
            objectName: "training-remove-record"
            visible: pane.training !== null && pane.training.hasRecord
            variant: "text"
            leftPadding: 0
            text: "Remove personal record"
            enabled: pane.training !== null && pane.training.canSave
            onClicked: pane.training.removeRecord(pane.host)
        }
        WorkspaceText {
            Layout.fillWidth: true
            text: "No cloud sync or certificate validation is performed. Personal learning records are retained when you reset workspace data. Use learning options to reset reading or remove a training record here."
            font: pane.theme.bodySmall
            color: pane.theme.onSurfaceVariant
        }
        WorkspaceDivider { Layout.fillWidth: true }
        WorkspaceText {
            Layout.fillWidth: true
            text: pane.training ? pane.training.pathJurisdiction : ""
            font: pane.theme.bodySmall
            color: pane.theme.onSurfaceVariant
        }
        WorkspaceText {
            Layout.fillWidth: true
            text: "Sources checked 9 September 2026. Provider links are independent options, not an endorsement, partnership or guarantee."
            font: pane.theme.bodySmall
            color: pane.theme.onSurfaceVariant
        }
    }
}
