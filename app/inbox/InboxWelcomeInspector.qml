import QtQuick
import QtQuick.Layouts
import Brelt

// The welcome entry: what the workspace is for, in three steps that only explain.
InboxDetailPane {
    id: inspector
    required property InboxDetail detail
    readonly property string entryId: inspector.detail.id
    signal openJobs()
    signal openTeams()
    signal openPeople()
    signal dismiss()

    contentId: entryId
    title: "Getting started"
    icon: "sparkle"

    VimraNavigationMark { size: 30; color: Theme.primary }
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
    WorkspaceLabel {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: "A little less admin. A little more room to get things done."
        color: Theme.onSurfaceVariant
        font: Theme.bodyMedium
    }
    WorkspaceDivider { Layout.fillWidth: true }
    Repeater {
        model: ListModel {
            ListElement { icon: "briefcase"; title: "Bring your work together"; text: "Keep job details, documents and next steps in your Jobs workspace." }
            ListElement { icon: "group"; title: "Connect with your people"; text: "Organise teams and manage the contacts you choose to connect with." }
            ListElement { icon: "inbox"; title: "Act without leaving Inbox"; text: "Accept a job, join a team or add a contact right from the message. Select a message to read more; opening never accepts a request." }
        }
        delegate: RowLayout {
            id: step
            required property string icon
            required property string title
            required property string text
            Layout.fillWidth: true
            spacing: 12
            WorkspaceIcon { Layout.alignment: Qt.AlignTop; name: step.icon; implicitWidth: 20; implicitHeight: 20; color: Theme.primary }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                WorkspaceLabel {
                    Layout.fillWidth: true
                    text: step.title
                    color: Theme.onSurface
                    font.family: Theme.labelLarge.family
                    font.pixelSize: Math.round(12.5 * Theme.textScale)
                    font.weight: Font.DemiBold
                }
                WorkspaceLabel {
                    Layout.fillWidth: true
                    text: step.text
                    wrapMode: Text.Wrap
                    color: Theme.onSurfaceVariant
                    font: Theme.bodySmall
                }
            }
        }
    }

    actions: [
        WorkspaceButton {
            objectName: "inbox-local-open-" + inspector.entryId
            Layout.fillWidth: true
            iconName: "arrow_forward"
            text: "Open Jobs"
            onClicked: inspector.openJobs()
        },
        Flow {
            Layout.fillWidth: true
            spacing: 8
            WorkspaceButton { variant: "text"; text: "Teams"; onClicked: inspector.openTeams() }
            WorkspaceButton { variant: "text"; text: "Contacts"; onClicked: inspector.openPeople() }
        },
        WorkspaceButton {
            objectName: "inbox-local-dismiss-" + inspector.entryId
            variant: "text"
            iconName: "close"
            text: "Dismiss welcome message"
            onClicked: inspector.dismiss()
        }
    ]
}
