import QtQuick
import QtQuick.Layouts
import Brelt

// The details of a request or update: pills, title, sender, message, shared links, detail
// lines and an explanation; the answer buttons, the outcome or the way on.
InboxDetailPane {
    id: inspector
    required property InboxDetail detail
    readonly property string entryId: inspector.detail.id
    readonly property bool pending: inspector.detail.pending
    readonly property bool busy: inspector.detail.busy
    readonly property bool canRespond: inspector.detail.canRespond
    signal accept()
    signal decline()
    signal dismiss()
    signal openDestination()

    contentId: entryId
    title: inspector.detail.paneTitle
    icon: inspector.detail.icon || "inbox"

    Flow {
        Layout.fillWidth: true
        spacing: 6
        InboxPill { label: inspector.detail.categoryLabel }
        InboxPill { label: inspector.detail.statusLabel; highlighted: inspector.pending }
    }
    TextEdit {
        objectName: "inbox-detail-title"
        Layout.fillWidth: true
        readOnly: true
        selectByMouse: true
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        text: inspector.detail.title
        color: Theme.onSurface
        font.family: Theme.titleMedium.family
        font.pixelSize: Math.round(18 * Theme.textScale)
        font.weight: Font.DemiBold
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: senderRow.implicitHeight + 20
        radius: 10
        color: Theme.surfaceContainerLow
        RowLayout {
            id: senderRow
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 10
            Rectangle {
                implicitWidth: 30
                implicitHeight: 30
                radius: 15
                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
                WorkspaceLabel { anchors.centerIn: parent; text: inspector.detail.badge || "S"; color: Theme.primary; font: Theme.labelLarge }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                WorkspaceLabel {
                    Layout.fillWidth: true
                    text: inspector.detail.senderName
                    elide: Text.ElideRight
                    color: Theme.onSurface
                    font.family: Theme.labelLarge.family
                    font.pixelSize: Math.round(13 * Theme.textScale)
                    font.weight: Font.DemiBold
                }
                TextEdit {
                    visible: inspector.detail.senderEmail !== ""
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    text: inspector.detail.senderEmail
                    color: Theme.onSurfaceVariant
                    font: Theme.bodySmall
                }
            }
        }
    }
    WorkspaceLabel { text: inspector.detail.bodyHeading; color: Theme.onSurface; font: Theme.titleSmall }
    TextEdit {
        objectName: "inbox-detail-message-" + inspector.entryId
        Layout.fillWidth: true
        readOnly: true
        selectByMouse: true
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        text: inspector.detail.body
        color: Theme.onSurface
        font: Theme.bodyMedium
    }
    RequestLinksView {
        objectName: "inbox-links-" + inspector.entryId
        visible: inspector.detail.links.length > 0
        Layout.fillWidth: true
        links: inspector.detail.links
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        Repeater {
            model: inspector.detail.lines
            delegate: InboxDetailLine {
                Layout.fillWidth: true
            }
        }
    }
    InboxNotice {
        Layout.fillWidth: true
        icon: inspector.pending ? "info" : "check_circle"
        message: inspector.detail.notice
    }
    WorkspaceLabel {
        visible: inspector.detail.blockedLine !== ""
        Layout.fillWidth: true
        text: inspector.detail.blockedLine
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
        font: Theme.bodySmall
    }
    WorkspaceLabel {
        visible: inspector.detail.invitationLine !== ""
        Layout.fillWidth: true
        text: inspector.detail.invitationLine
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
        font: Theme.bodySmall
    }

    actions: [
        WorkspaceLabel {
            objectName: "inbox-detail-error-" + inspector.entryId
            visible: inspector.detail.error !== ""
            Layout.fillWidth: true
            text: inspector.detail.error
            wrapMode: Text.Wrap
            color: Theme.error
            font: Theme.bodySmall
            Accessible.role: Accessible.AlertMessage
        },
        RowLayout {
            objectName: "inbox-detail-outcome-" + inspector.entryId
            visible: inspector.detail.outcome !== ""
            spacing: 6
            Accessible.role: Accessible.StaticText
            Accessible.name: inspector.detail.outcome
            WorkspaceIcon {
                name: inspector.detail.accepted ? "check_circle" : "close"
                implicitWidth: 18
                implicitHeight: 18
                color: inspector.detail.accepted ? Theme.primary : Theme.onSurfaceVariant
            }
            WorkspaceLabel {
                text: inspector.detail.outcome
                color: inspector.detail.accepted ? Theme.primary : Theme.onSurfaceVariant
                font: Theme.labelLarge
            }
        },
        WorkspaceButton {
            objectName: "inbox-accept-" + inspector.entryId
            visible: inspector.pending
            Layout.fillWidth: true
            iconName: inspector.busy ? "hourglass" : "check"
            text: inspector.busy ? "Saving…" : inspector.detail.acceptLabel
            enabled: !inspector.busy && inspector.canRespond
            onClicked: inspector.accept()
        },
        Flow {
            Layout.fillWidth: true
            spacing: 8
            visible: inspector.pending || inspector.detail.destination !== ""
            WorkspaceButton {
                objectName: "inbox-decline-" + inspector.entryId
                visible: inspector.pending
                variant: "outlined"
                text: "Decline"
                enabled: !inspector.busy && inspector.canRespond
                onClicked: inspector.decline()
            }
            WorkspaceButton {
                objectName: "inbox-open-destination-" + inspector.entryId
                visible: inspector.detail.destination !== ""
                variant: "text"
                iconName: "arrow_forward"
                text: inspector.detail.destinationLabel
                enabled: !inspector.busy
                onClicked: inspector.openDestination()
            }
        },
        WorkspaceButton {
            objectName: "inbox-local-dismiss-" + inspector.entryId
            visible: inspector.detail.canDismiss
            variant: "text"
            text: "Dismiss message"
            onClicked: inspector.dismiss()
        },
        WorkspaceLabel {
            visible: inspector.detail.noAction
            text: "No action required"
            color: Theme.onSurfaceVariant
            font: Theme.bodySmall
        }
    ]
}
