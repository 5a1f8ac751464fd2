import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// One row of the Inbox list: avatar with the unread dot, title, context line, summary, shared
// links, time, and the answer buttons or the outcome of an earlier decision. Activating the
// card only opens the details; the buttons are the only way to answer.
FocusScope {
    id: card

    required property string entryId
    required property string title
    required property string context
    required property string summary
    required property string linksLine
    required property string time
    required property string timeTooltip
    required property string kind
    required property bool welcome
    required property bool unreadDot
    required property bool answerable
    required property bool decided
    required property bool accepted
    required property string outcome
    required property string acceptLabel
    required property string initials
    required property string icon
    required property bool avatarHighlight
    required property bool busy
    required property bool canRespond
    required property string blockedReason
    required property string error
    required property string spokenLabel
    required property string spokenHint
    property bool selected: false
    property bool reduceMotion: false
    property real textScale: Theme.textScale > 0 ? Theme.textScale : 1

    signal open()
    signal accept()
    signal decline()

    readonly property bool reduced: reduceMotion || Theme.disableAnimations
    readonly property bool highlighted: selected || activeFocus
    readonly property bool compact: InboxLayout.cardCompact(width, textScale)
    readonly property bool hasActions: answerable || decided
    readonly property real trailingWidth: InboxLayout.cardTrailingWidth(hasActions, textScale)
    readonly property int motion: reduced ? 0 : 180

    objectName: "inbox-row-" + entryId
    implicitHeight: border.implicitHeight
    activeFocusOnTab: true

    function activate() {
        card.forceActiveFocus()
        card.open()
    }
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()
    Keys.onSpacePressed: activate()

    Rectangle {
        id: border
        objectName: "inbox-card-border-" + card.entryId
        anchors.left: parent.left
        anchors.right: parent.right
        implicitHeight: layout.implicitHeight + 28
        color: Theme.surface
        border.width: 1
        border.color: card.highlighted ? Theme.primary : Theme.highContrast ? Theme.outline : Theme.outlineVariant

        Rectangle {
            id: fill
            objectName: "inbox-card-fill-" + card.entryId
            anchors.fill: parent
            anchors.margins: 1
            readonly property real tint: card.selected ? 0.065 : (hover.hovered || card.activeFocus) ? 0.032 : 0
            color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, tint)
            Behavior on color { ColorAnimation { duration: card.motion; easing.type: Easing.OutCubic } }
        }

        HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
        TapHandler {
            objectName: "inbox-card-open-" + card.entryId
            onTapped: card.activate()
        }

        ColumnLayout {
            id: layout
            x: card.compact ? 14 : 16
            y: 14
            width: parent.width - 2 * x
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                // Avatar with the unread dot.
                Item {
                    objectName: "inbox-card-avatar-" + card.entryId
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 36
                    implicitHeight: 36
                    Accessible.ignored: true
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        readonly property bool lit: card.highlighted || card.avatarHighlight
                        color: lit ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.09)
                                   : Theme.surfaceContainerLow
                        VimraNavigationMark {
                            visible: card.welcome
                            anchors.centerIn: parent
                            size: 23
                            color: Theme.primary
                        }
                        Text {
                            objectName: "inbox-card-initials-" + card.entryId
                            visible: !card.welcome && card.initials !== ""
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: card.initials
                            font.family: Theme.labelLarge.family
                            font.pixelSize: Math.round(12 * Theme.textScale)
                            font.weight: Font.DemiBold
                            color: parent.lit ? Theme.primary : Theme.onSurfaceVariant
                        }
                        WorkspaceIcon {
                            visible: !card.welcome && card.initials === ""
                            anchors.centerIn: parent
                            name: card.icon
                            width: 21
                            height: 21
                            color: parent.lit ? Theme.primary : Theme.onSurfaceVariant
                        }
                    }
                    Rectangle {
                        objectName: "inbox-unread-" + card.entryId
                        x: parent.width - width + 3
                        y: -3
                        width: 14
                        height: 14
                        radius: 7
                        color: Theme.primary
                        border.width: 2
                        border.color: Theme.surface
                        opacity: card.unreadDot ? 1 : 0
                        visible: opacity > 0
                        Behavior on opacity { NumberAnimation { duration: card.motion } }
                    }
                }

                // The text block: one button to assistive technology.
                ColumnLayout {
                    id: textBlock
                    objectName: "inbox-card-message-semantics-" + card.entryId
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: 3
                    Accessible.role: Accessible.Button
                    Accessible.name: card.spokenLabel
                    Accessible.description: card.spokenHint
                    Accessible.selected: card.selected
                    Accessible.onPressAction: card.activate()

                    WorkspaceLabel {
                        objectName: "inbox-card-title-" + card.entryId
                        Layout.fillWidth: true
                        text: card.title
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: Theme.onSurface
                        font.family: Theme.titleSmall.family
                        font.pixelSize: Theme.titleSmall.pixelSize
                        font.weight: Font.DemiBold
                    }
                    WorkspaceLabel {
                        objectName: "inbox-card-context-" + card.entryId
                        Layout.fillWidth: true
                        text: card.context
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.onSurfaceVariant
                        font: Theme.bodySmall
                    }
                    WorkspaceLabel {
                        objectName: "inbox-card-summary-" + card.entryId
                        Layout.fillWidth: true
                        text: card.summary
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: Theme.onSurfaceVariant
                        font: Theme.bodyMedium
                    }
                    Row {
                        objectName: "inbox-card-links-" + card.entryId
                        visible: card.linksLine !== ""
                        spacing: 6
                        WorkspaceIcon { name: "link"; width: 14; height: 14; color: Theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
                        WorkspaceLabel { text: card.linksLine; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
                    }
                }

                // Wide: the trailing column with the time and the actions.
                ColumnLayout {
                    objectName: "inbox-card-trailing-" + card.entryId
                    visible: !card.compact
                    Layout.alignment: Qt.AlignTop
                    Layout.leftMargin: 6
                    Layout.preferredWidth: card.trailingWidth
                    Layout.maximumWidth: card.trailingWidth
                    spacing: 8
                    Loader {
                        Layout.fillWidth: true
                        active: !card.compact
                        sourceComponent: timeLabel
                    }
                    Loader {
                        Layout.fillWidth: true
                        active: !card.compact && card.hasActions
                        visible: active
                        sourceComponent: actionsSlot
                    }
                }
            }

            // Compact: time and actions under the text.
            ColumnLayout {
                objectName: "inbox-card-compact-" + card.entryId
                visible: card.compact
                Layout.fillWidth: true
                Layout.leftMargin: 48
                spacing: 8
                Loader {
                    Layout.fillWidth: true
                    active: card.compact
                    sourceComponent: timeLabel
                }
                Loader {
                    Layout.fillWidth: true
                    active: card.compact && card.hasActions
                    visible: active
                    sourceComponent: actionsSlot
                }
            }

            RowLayout {
                objectName: "inbox-card-error-" + card.entryId
                visible: card.error !== ""
                Layout.fillWidth: true
                spacing: 8
                Accessible.role: Accessible.AlertMessage
                Accessible.name: card.error
                WorkspaceIcon { name: "error"; width: 16; height: 16; color: Theme.error }
                WorkspaceLabel {
                    Layout.fillWidth: true
                    text: card.error
                    wrapMode: Text.Wrap
                    color: Theme.error
                    font: Theme.bodySmall
                }
            }
        }
    }

    Component {
        id: timeLabel
        WorkspaceLabel {
            id: timeLabelItem
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property InboxRequestCard outerCard: card // qmllint disable unqualified
            objectName: "inbox-card-time-" + timeLabelItem.outerCard.entryId
            text: timeLabelItem.outerCard.time
            horizontalAlignment: timeLabelItem.outerCard.compact ? Text.AlignLeft : Text.AlignRight
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.onSurfaceVariant
            font: Theme.caption
            HoverHandler { id: timeHover }
            WorkspaceToolTip { visible: timeHover.hovered; text: timeLabelItem.outerCard.timeTooltip }
        }
    }

    Component {
        id: actionsSlot
        Item {
            id: actionsSlotItem
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property InboxRequestCard outerCard: card // qmllint disable unqualified
            implicitHeight: actionsSlotItem.outerCard.answerable ? buttons.implicitHeight : outcomeRow.implicitHeight
            Flow {
                id: buttons
                visible: actionsSlotItem.outerCard.answerable
                width: parent.width
                spacing: actionsSlotItem.outerCard.compact ? 8 : 6
                layoutDirection: Qt.LeftToRight
                WorkspaceButton {
                    id: acceptButton
                    objectName: "inbox-card-accept-" + actionsSlotItem.outerCard.entryId
                    width: actionsSlotItem.outerCard.compact ? implicitWidth : parent.width
                    implicitHeight: 36
                    text: actionsSlotItem.outerCard.busy ? "Saving…" : actionsSlotItem.outerCard.acceptLabel
                    font.pixelSize: Math.round(12 * Theme.textScale)
                    font.weight: Font.DemiBold
                    enabled: !actionsSlotItem.outerCard.busy && actionsSlotItem.outerCard.canRespond
                    onClicked: actionsSlotItem.outerCard.accept()
                    HoverHandler { id: acceptHover }
                    WorkspaceToolTip {
                        visible: acceptHover.hovered
                        text: actionsSlotItem.outerCard.canRespond ? actionsSlotItem.outerCard.acceptLabel
                              : (actionsSlotItem.outerCard.blockedReason !== "" ? actionsSlotItem.outerCard.blockedReason : "This request cannot be answered right now.")
                    }
                }
                Item {
                    width: actionsSlotItem.outerCard.compact ? declineButton.implicitWidth : parent.width
                    height: declineButton.implicitHeight
                    WorkspaceButton {
                        id: declineButton
                        objectName: "inbox-card-decline-" + actionsSlotItem.outerCard.entryId
                        anchors.right: parent.right
                        variant: "text"
                        implicitHeight: 36
                        text: "Decline"
                        font.pixelSize: Math.round(12 * Theme.textScale)
                        font.weight: Font.DemiBold
                        enabled: !actionsSlotItem.outerCard.busy && actionsSlotItem.outerCard.canRespond
                        onClicked: actionsSlotItem.outerCard.decline()
                    }
                }
            }
            RowLayout {
                id: outcomeRow
                objectName: "inbox-card-outcome-" + actionsSlotItem.outerCard.entryId
                visible: !actionsSlotItem.outerCard.answerable && actionsSlotItem.outerCard.decided
                width: parent.width
                spacing: 6
                Accessible.role: Accessible.StaticText
                Accessible.name: actionsSlotItem.outerCard.outcome
                WorkspaceIcon {
                    name: actionsSlotItem.outerCard.accepted ? "check_circle" : "close"
                    width: 16
                    height: 16
                    color: actionsSlotItem.outerCard.accepted ? Theme.primary : Theme.onSurfaceVariant
                }
                WorkspaceLabel {
                    Layout.fillWidth: true
                    text: actionsSlotItem.outerCard.outcome
                    elide: Text.ElideRight
                    color: actionsSlotItem.outerCard.accepted ? Theme.primary : Theme.onSurfaceVariant
                    font: Theme.labelMedium
                }
            }
        }
    }
}
