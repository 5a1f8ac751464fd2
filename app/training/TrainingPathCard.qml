import QtQuick
import QtQuick.Layouts
import Brelt

// One learning path in the catalogue: icon, topic, title, summary, its steps and PDFs, a
// thin reading-progress bar and the state of the reader's progress.
TrainingCardSurface {
    id: card
    property string pathId: ""
    property string title: ""
    property string topic: ""
    property string iconKey: ""
    property string summary: ""
    property int stepCount: 5
    property int reviewed: 0
    property bool fullyReviewed: false
    property string status: ""
    property string actionWord: ""
    signal openPath()

    objectName: "training-card-surface-" + pathId
    tapKey: "training-open-" + pathId
    accessibleName: card.title + ". " + card.status + ". Open learning path."
    onTapped: card.openPath()
    implicitHeight: body.implicitHeight + 36

    ColumnLayout {
        id: body
        x: 18
        y: 18
        width: card.width - 36
        height: card.height - 36
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Rectangle {
                width: 38
                height: 38
                radius: 8
                color: Qt.rgba(card.theme.primary.r, card.theme.primary.g, card.theme.primary.b, 0.12)
                TrainingIcon {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    name: TrainingIcons.forKey(card.iconKey)
                    color: card.theme.primary
                }
            }
            WorkspaceText {
                Layout.fillWidth: true
                text: card.topic
                font: card.theme.bodySmall
                color: card.theme.onSurfaceVariant
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
            }
            TrainingIcon {
                width: 20
                height: 20
                name: card.fullyReviewed ? "check_circle" : "arrow_outward"
                color: card.fullyReviewed ? card.theme.primary : card.theme.onSurfaceVariant
            }
        }
        WorkspaceText {
            Layout.fillWidth: true
            text: card.title
            font: card.theme.titleMedium
        }
        WorkspaceText {
            Layout.fillWidth: true
            text: card.summary
            color: card.theme.onSurfaceVariant
        }
        Item { Layout.fillHeight: true; Layout.minimumHeight: 4 }
        Flow {
            Layout.fillWidth: true
            spacing: 16
            Row {
                spacing: 6
                TrainingIcon {
                    width: 14; height: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: "numbered_list"
                    color: card.theme.onSurfaceVariant
                }
                WorkspaceText {
                    text: Labels.countLabel(card.stepCount, "step")
                    font: card.theme.bodySmall
                    color: card.theme.onSurfaceVariant
                    wrapMode: Text.NoWrap
                }
            }
            Row {
                spacing: 6
                WorkspaceIcon {
                    width: 14; height: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: "pdf"
                    color: card.theme.onSurfaceVariant
                }
                WorkspaceText {
                    text: "2 PDFs"
                    font: card.theme.bodySmall
                    color: card.theme.onSurfaceVariant
                    wrapMode: Text.NoWrap
                }
            }
        }
        Rectangle {
            objectName: "training-card-progress-" + card.pathId
            Layout.fillWidth: true
            height: 3
            radius: 1.5
            color: card.theme.surfaceContainerHighest
            Accessible.role: Accessible.ProgressBar
            Accessible.name: card.title + " reading progress"
            Accessible.description: card.reviewed + " of " + Labels.countLabel(card.stepCount, "step") + " reviewed"
            Rectangle {
                width: parent.width * (card.stepCount > 0 ? card.reviewed / card.stepCount : 0)
                height: parent.height
                radius: 1.5
                color: card.theme.primary
            }
        }
        RowLayout {
            Layout.fillWidth: true
            WorkspaceText {
                objectName: "training-card-status-" + card.pathId
                Layout.fillWidth: true
                text: card.status
                font: card.theme.bodySmall
                color: card.theme.onSurfaceVariant
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
            WorkspaceText {
                objectName: "training-card-action-" + card.pathId
                text: card.actionWord
                font: card.theme.labelLarge
                color: card.theme.primary
                wrapMode: Text.NoWrap
            }
        }
    }
}
