import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The Activity tab: the turn under way, a change that waits for a yes or no, and every change
// this conversation made with the records it touched.
ListView {
    highlightFollowsCurrentItem: false
    id: activity
    required property AssistantScreenState page
    objectName: "assistant-activity"
    clip: true
    spacing: 12
    topMargin: 20
    bottomMargin: 20
    leftMargin: 24
    rightMargin: 24
    model: page.completed
    boundsBehavior: Flickable.StopAtBounds

    header: Column {
        id: headerItem
        // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
        readonly property AssistantActivity outerActivity: activity // qmllint disable unqualified
        width: headerItem.outerActivity.width - headerItem.outerActivity.leftMargin - headerItem.outerActivity.rightMargin
        spacing: 12
        bottomPadding: 4

        WorkspaceText {
            text: "Assistant activity"
            font: Theme.titleLarge
            color: Theme.onSurface
        }
        WorkspaceText {
            width: parent.width
            text: "Follow requests and open the records changed in this conversation."
            wrapMode: Text.Wrap
            font: Theme.bodyMedium
            color: Theme.onSurfaceVariant
        }

        Column {
            objectName: "assistant-activity-thinking"
            visible: headerItem.outerActivity.page.busy
            width: parent.width
            spacing: 12
            Row {
                spacing: 12
                BusyIndicator {
                    width: 22
                    height: 22
                    running: headerItem.outerActivity.page.busy && headerItem.outerActivity.visible
                }
                Column {
                    WorkspaceText {
                        text: "Thinking"
                        font.family: Theme.bodyMedium.family
                        font.pixelSize: Math.round(14 * Theme.textScale)
                        font.bold: true
                        color: Theme.onSurface
                    }
                    WorkspaceText {
                        text: "Understanding your request and checking your workspace."
                        font: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                }
            }
            AssistantProgress {
                width: parent.width
                stages: headerItem.outerActivity.page.progressStages
                current: headerItem.outerActivity.page.progressIndex
                reduceMotion: headerItem.outerActivity.page.reduceMotion
            }
            WorkspaceDivider { width: parent.width; height: 1 }
        }

        Column {
            objectName: "assistant-activity-waiting"
            visible: headerItem.outerActivity.page.actionPending && !headerItem.outerActivity.page.busy
            width: parent.width
            spacing: 12
            WorkspaceText {
                text: "Waiting for confirmation"
                font: Theme.titleMedium
                color: Theme.onSurface
            }
            TextEdit {
                objectName: "assistant-activity-waiting-text"
                width: parent.width
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.RichText
                wrapMode: TextEdit.Wrap
                text: headerItem.outerActivity.page.waitingHtml
                color: Theme.onSurface
                selectionColor: Theme.primaryContainer
                selectedTextColor: Theme.onPrimaryContainer
                font.family: Theme.bodyMedium.family
                font.pixelSize: Math.round(14 * Theme.textScale)
            }
            Row {
                spacing: 10
                WorkspaceButton {
                    objectName: "assistant-confirm-action"
                    text: "Confirm action"
                    onClicked: headerItem.outerActivity.page.answerPending(true)
                }
                WorkspaceButton {
                    objectName: "assistant-cancel-action"
                    variant: "outlined"
                    text: "Cancel action"
                    onClicked: headerItem.outerActivity.page.answerPending(false)
                }
            }
            WorkspaceDivider { width: parent.width; height: 1 }
        }

        WorkspaceText {
            text: "Completed"
            font: Theme.titleMedium
            color: Theme.onSurface
        }
        ContactNothing {
            objectName: "assistant-completed-empty"
            visible: headerItem.outerActivity.page.completedEmpty
            width: parent.width
            text: "No completed changes yet. Changes will appear here after an action succeeds."
        }
    }

    delegate: Rectangle {
        id: item
        // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
        readonly property AssistantActivity outerActivity: activity // qmllint disable unqualified
        required property string recordId
        required property string title
        required property string when
        required property string detail
        required property var records
        objectName: "assistant-completed-" + recordId
        width: item.outerActivity.width - item.outerActivity.leftMargin - item.outerActivity.rightMargin
        height: itemColumn.implicitHeight + 28
        radius: 12
        color: Theme.surface
        border.width: 1
        border.color: Theme.outlineVariant

        Column {
            id: itemColumn
            x: 16
            y: 14
            width: parent.width - 32
            spacing: 6
            WorkspaceText {
                objectName: "assistant-completed-title-" + item.recordId
                width: parent.width
                text: item.title
                wrapMode: Text.Wrap
                font.family: Theme.bodyMedium.family
                font.pixelSize: Math.round(14 * Theme.textScale)
                font.bold: true
                color: Theme.onSurface
            }
            WorkspaceText {
                objectName: "assistant-completed-when-" + item.recordId
                text: item.when
                font: Theme.labelSmall
                color: Theme.onSurfaceVariant
            }
            WorkspaceText {
                objectName: "assistant-completed-detail-" + item.recordId
                visible: item.records.length === 0 && item.detail !== ""
                width: parent.width
                text: item.detail
                wrapMode: Text.Wrap
                font: Theme.bodySmall
                color: Theme.onSurface
            }
            Repeater {
                model: item.records
                RowLayout {
                    id: record
                    // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                    readonly property AssistantActivity outerActivity: activity // qmllint disable unqualified
                    readonly property string outerRecordId: item.recordId // qmllint disable unqualified
                    readonly property Column outerItemColumn: itemColumn // qmllint disable unqualified
                    required property int index
                    required property var modelData
                    objectName: "assistant-record-" + record.outerRecordId + "-" + index
                    width: record.outerItemColumn.width
                    spacing: 10
                    WorkspaceIcon {
                        // A layout sizes its items by their Layout sizes, not their width.
                        Layout.preferredWidth: Math.round(18 * Theme.textScale)
                        Layout.preferredHeight: Layout.preferredWidth
                        name: record.modelData.deleted ? "delete" : "check_circle"
                        color: record.modelData.deleted ? Theme.onSurfaceVariant : Theme.primary
                    }
                    Column {
                        Layout.fillWidth: true
                        WorkspaceText {
                            objectName: "assistant-record-title-" + record.outerRecordId + "-" + record.index
                            width: parent.width
                            text: record.modelData.title
                            elide: Text.ElideRight
                            wrapMode: Text.NoWrap
                            font: Theme.bodyMedium
                            color: Theme.onSurface
                        }
                        WorkspaceText {
                            objectName: "assistant-record-subtitle-" + record.outerRecordId + "-" + record.index
                            text: record.modelData.subtitle
                            font: Theme.labelSmall
                            color: Theme.onSurfaceVariant
                        }
                    }
                    WorkspaceText {
                        // Ends where the text of an "Open record" button ends.
                        Layout.rightMargin: 10
                        visible: record.modelData.deleted
                        text: "Deleted"
                        font: Theme.labelMedium
                        color: Theme.onSurfaceVariant
                    }
                    WorkspaceButton {
                        objectName: "assistant-record-open-" + record.outerRecordId + "-" + record.index
                        visible: !record.modelData.deleted
                        variant: "text"
                        text: "Open record"
                        onClicked: record.outerActivity.page.openActivityRecord(record.modelData.kind, record.modelData.id)
                    }
                }
            }
        }
    }
}
