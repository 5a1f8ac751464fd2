import QtQuick
import QtQuick.Layouts
import Brelt

// The details of a private conversation: who wrote, when, the latest message, and the way
// into the conversation itself.
InboxDetailPane {
    id: inspector
    required property InboxDetail detail
    property bool opening: false
    readonly property bool canOpen: inspector.detail.canOpen
    signal openConversation()

    contentId: inspector.detail.id
    title: "Message"
    icon: "chat"

    WorkspaceLabel { text: "FROM"; color: Theme.onSurfaceVariant; font: Theme.caption }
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
        font.pixelSize: Math.round(20 * Theme.textScale)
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
    WorkspaceLabel { text: inspector.detail.time; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
    WorkspaceDivider { Layout.fillWidth: true }
    WorkspaceLabel { text: "Latest message"; color: Theme.onSurface; font: Theme.titleSmall }
    TextEdit {
        objectName: "inbox-detail-message-" + inspector.detail.id
        Layout.fillWidth: true
        readOnly: true
        selectByMouse: true
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        text: inspector.detail.body
        color: Theme.onSurface
        font: Theme.bodyMedium
    }

    actions: [
        WorkspaceLabel { text: "Continue the conversation"; color: Theme.onSurface; font: Theme.titleSmall },
        WorkspaceLabel {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "Open your private messages with " + inspector.detail.title + " to read the conversation and reply."
            color: Theme.onSurfaceVariant
            font: Theme.bodySmall
        },
        WorkspaceButton {
            objectName: "inbox-open-conversation-" + inspector.detail.sourceId
            Layout.fillWidth: true
            iconName: "chat"
            text: inspector.opening ? "Opening…" : "Open conversation"
            enabled: !inspector.opening && inspector.canOpen
            onClicked: inspector.openConversation()
        },
        WorkspaceLabel {
            visible: !inspector.canOpen
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "This contact is no longer available in your workspace."
            color: Theme.onSurfaceVariant
            font: Theme.bodySmall
        }
    ]
}
