import QtQuick
import Brelt

// One row of the conversation: the person's bubble on the right, the assistant's answer on the
// left (its stages, who answered, the text, the change waiting for a yes, the record it
// reviewed and the change it made), or the running turn.
Item {
    id: row
    required property string recordId
    required property string kind
    required property bool fromUser
    required property string modelLabel
    required property string html
    required property var images
    required property string timeText
    required property var stages
    required property int stageIndex
    required property var attachments
    required property bool showConfirm
    required property bool hasReview
    required property string reviewTitle
    required property string reviewIcon
    required property var reviewFields
    required property string confirmationTitle
    required property string confirmationDetail

    property bool reduceMotion: false
    property bool controlsEnabled: true
    signal confirm(bool yes)
    signal runningShown()

    objectName: kind === "running" ? "assistant-running-row" : "assistant-message-" + recordId
    implicitHeight: shown.implicitHeight + (kind === "running" ? 8 : 0)

    Component.onCompleted: if (kind === "running") runningShown()

    // Each row builds only the form it shows: a long conversation's first frame creates no
    // hidden bubbles, cards or progress rows.
    Loader {
        id: shown
        width: row.width
        sourceComponent: row.kind === "running" ? runningForm : (row.fromUser ? bubbleForm : answerForm)
    }

    // ---- The running turn ---------------------------------------------------------------------
    Component {
        id: runningForm
        Column {
            id: runningColumn
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property AssistantMessage outerRow: row // qmllint disable unqualified
            width: Math.min(runningColumn.outerRow.width, 620)
            AssistantThinkingIndicator {
                visible: runningColumn.outerRow.stages.length === 0
            }
            Loader {
                active: runningColumn.outerRow.stages.length > 0
                visible: active
                width: parent.width
                sourceComponent: AssistantProgress {
                    id: runningStages
                    // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                    readonly property AssistantMessage outerRow: row // qmllint disable unqualified
                    stages: runningStages.outerRow.stages
                    current: runningStages.outerRow.stageIndex
                    reduceMotion: runningStages.outerRow.reduceMotion
                }
            }
        }
    }

    // ---- The person's message -----------------------------------------------------------------
    Component {
        id: bubbleForm
        Item {
            id: bubbleItem
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property AssistantMessage outerRow: row // qmllint disable unqualified
            width: bubbleItem.outerRow.width
            height: bubble.height
            Rectangle {
                id: bubble
                // As wide as its text (or its files) needs, up to 430.
                readonly property real contentWidth: bubbleItem.outerRow.attachments.length > 0
                                                     ? 402 : Math.max(bubbleText.naturalWidth, bubbleTime.implicitWidth)
                width: Math.min(430, bubbleItem.outerRow.width, Math.ceil(contentWidth) + 29)
                height: bubbleColumn.implicitHeight + 24
                anchors.right: parent.right
                radius: 16
                color: Theme.primaryContainer
                Column {
                    id: bubbleColumn
                    x: 14
                    y: 12
                    width: parent.width - 28
                    spacing: 8
                    Flow {
                        width: parent.width
                        visible: bubbleItem.outerRow.attachments.length > 0
                        spacing: 8
                        Repeater {
                            model: bubbleItem.outerRow.attachments
                            AssistantAttachmentView {
                                required property var modelData
                                name: modelData.name
                                path: modelData.path
                                url: modelData.url
                                isImage: modelData.isImage
                                sizeLabel: modelData.sizeLabel
                            }
                        }
                    }
                    AssistantRichMessage {
                        id: bubbleText
                        width: parent.width
                        html: bubbleItem.outerRow.html
                        images: bubbleItem.outerRow.images
                        fromUser: true
                        messageId: bubbleItem.outerRow.recordId
                    }
                    Row {
                        id: bubbleTime
                        anchors.right: parent.right
                        spacing: 4
                        WorkspaceText {
                            objectName: "assistant-message-time-" + bubbleItem.outerRow.recordId
                            text: bubbleItem.outerRow.timeText
                            font: Theme.labelSmall
                            color: Theme.onSurfaceVariant
                        }
                        WorkspaceIcon {
                            width: 14
                            height: 14
                            name: "done_all"
                            color: Theme.primary
                        }
                    }
                }
            }
        }
    }

    // ---- The assistant's answer ---------------------------------------------------------------
    Component {
        id: answerForm
        Column {
            id: answerColumn
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property AssistantMessage outerRow: row // qmllint disable unqualified
            width: Math.min(answerColumn.outerRow.width, 760)
            spacing: 10
            Loader {
                active: answerColumn.outerRow.stages.length > 0
                visible: active
                width: parent.width
                sourceComponent: AssistantProgress {
                    id: answerStages
                    // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                    readonly property AssistantMessage outerRow: row // qmllint disable unqualified
                    stages: answerStages.outerRow.stages
                    current: answerStages.outerRow.stageIndex
                    reduceMotion: answerStages.outerRow.reduceMotion
                }
            }
            WorkspaceText {
                objectName: "assistant-model-label-" + answerColumn.outerRow.recordId
                wrapMode: Text.NoWrap
                visible: answerColumn.outerRow.modelLabel !== ""
                text: answerColumn.outerRow.modelLabel
                font.family: Theme.labelSmall.family
                font.pixelSize: Math.round(11 * Theme.textScale)
                font.bold: true
                color: Theme.onSurfaceVariant
            }
            AssistantRichMessage {
                width: parent.width
                html: answerColumn.outerRow.html
                images: answerColumn.outerRow.images
                fromUser: false
                messageId: answerColumn.outerRow.recordId
            }
            Loader {
                active: answerColumn.outerRow.showConfirm
                visible: active
                sourceComponent: Row {
                    id: confirmButtons
                    // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                    readonly property AssistantMessage outerRow: row // qmllint disable unqualified
                    spacing: 10
                    WorkspaceButton {
                        objectName: "assistant-confirm-changes"
                        text: "Confirm changes"
                        enabled: confirmButtons.outerRow.controlsEnabled
                        onClicked: confirmButtons.outerRow.confirm(true)
                    }
                    WorkspaceButton {
                        objectName: "assistant-cancel-changes"
                        variant: "outlined"
                        text: "Cancel"
                        enabled: confirmButtons.outerRow.controlsEnabled
                        onClicked: confirmButtons.outerRow.confirm(false)
                    }
                }
            }
            Loader {
                active: answerColumn.outerRow.hasReview
                visible: active
                width: parent.width
                sourceComponent: Column {
                    id: reviewCards
                    // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                    readonly property AssistantMessage outerRow: row // qmllint disable unqualified
                    spacing: 10
                    WorkspaceText {
                        text: "Here are the details for your review."
                        font: Theme.bodyMedium
                        color: Theme.onSurface
                    }
                    AssistantReviewCard {
                        width: parent.width
                        title: reviewCards.outerRow.reviewTitle
                        icon: reviewCards.outerRow.reviewIcon
                        fields: reviewCards.outerRow.reviewFields
                    }
                }
            }
            Loader {
                active: answerColumn.outerRow.confirmationTitle !== ""
                visible: active
                width: parent.width
                sourceComponent: AssistantConfirmation {
                    id: confirmation
                    // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                    readonly property AssistantMessage outerRow: row // qmllint disable unqualified
                    title: confirmation.outerRow.confirmationTitle
                    detail: confirmation.outerRow.confirmationDetail
                }
            }
        }
    }
}
