import QtQuick
import Brelt

// The file's ids are in scope in its components; the linter of Qt 6.4 does not see them.
// qmllint disable unqualified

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
            width: Math.min(row.width, 620)
            AssistantThinkingIndicator {
                visible: row.stages.length === 0
            }
            Loader {
                active: row.stages.length > 0
                visible: active
                width: parent.width
                sourceComponent: AssistantProgress {
                    stages: row.stages
                    current: row.stageIndex
                    reduceMotion: row.reduceMotion
                }
            }
        }
    }

    // ---- The person's message -----------------------------------------------------------------
    Component {
        id: bubbleForm
        Item {
            width: row.width
            height: bubble.height
            Rectangle {
                id: bubble
                // As wide as its text (or its files) needs, up to 430.
                readonly property real contentWidth: row.attachments.length > 0
                                                     ? 402 : Math.max(bubbleText.naturalWidth, bubbleTime.implicitWidth)
                width: Math.min(430, row.width, Math.ceil(contentWidth) + 29)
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
                        visible: row.attachments.length > 0
                        spacing: 8
                        Repeater {
                            model: row.attachments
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
                        html: row.html
                        images: row.images
                        fromUser: true
                        messageId: row.recordId
                    }
                    Row {
                        id: bubbleTime
                        anchors.right: parent.right
                        spacing: 4
                        WorkspaceText {
                            objectName: "assistant-message-time-" + row.recordId
                            text: row.timeText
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
            width: Math.min(row.width, 760)
            spacing: 10
            Loader {
                active: row.stages.length > 0
                visible: active
                width: parent.width
                sourceComponent: AssistantProgress {
                    stages: row.stages
                    current: row.stageIndex
                    reduceMotion: row.reduceMotion
                }
            }
            WorkspaceText {
                objectName: "assistant-model-label-" + row.recordId
                wrapMode: Text.NoWrap
                visible: row.modelLabel !== ""
                text: row.modelLabel
                font.family: Theme.labelSmall.family
                font.pixelSize: Math.round(11 * Theme.textScale)
                font.bold: true
                color: Theme.onSurfaceVariant
            }
            AssistantRichMessage {
                width: parent.width
                html: row.html
                images: row.images
                fromUser: false
                messageId: row.recordId
            }
            Loader {
                active: row.showConfirm
                visible: active
                sourceComponent: Row {
                    spacing: 10
                    WorkspaceButton {
                        objectName: "assistant-confirm-changes"
                        text: "Confirm changes"
                        enabled: row.controlsEnabled
                        onClicked: row.confirm(true)
                    }
                    WorkspaceButton {
                        objectName: "assistant-cancel-changes"
                        variant: "outlined"
                        text: "Cancel"
                        enabled: row.controlsEnabled
                        onClicked: row.confirm(false)
                    }
                }
            }
            Loader {
                active: row.hasReview
                visible: active
                width: parent.width
                sourceComponent: Column {
                    spacing: 10
                    WorkspaceText {
                        text: "Here are the details for your review."
                        font: Theme.bodyMedium
                        color: Theme.onSurface
                    }
                    AssistantReviewCard {
                        width: parent.width
                        title: row.reviewTitle
                        icon: row.reviewIcon
                        fields: row.reviewFields
                    }
                }
            }
            Loader {
                active: row.confirmationTitle !== ""
                visible: active
                width: parent.width
                sourceComponent: AssistantConfirmation {
                    title: row.confirmationTitle
                    detail: row.confirmationDetail
                }
            }
        }
    }
}
