import QtQuick
import QtQuick.Layouts
import Brelt

// The file's ids are in scope in its delegates and components; the linter of Qt 6.4 does
// not see them.
// qmllint disable unqualified

// What the side panel shows while nothing is selected: the counts and the way to each kind.
InboxDetailPane {
    id: overview
    property int needsReplyCount: 0
    property int unreadCount: 0
    property var categoryRows: []
    signal selectCategory(string category)
    signal openJobs()
    signal openTeams()
    signal openPeople()

    contentId: "overview"
    title: "Inbox overview"
    icon: "inbox"
    closable: false

    WorkspaceLabel {
        objectName: "inbox-detail-title"
        Layout.fillWidth: true
        text: "Select a message"
        color: Theme.onSurface
        font.family: Theme.titleMedium.family
        font.pixelSize: Math.round(17 * Theme.textScale)
        font.weight: Font.DemiBold
    }
    WorkspaceLabel {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: "Accept requests right from the list, or select a message to read the details."
        color: Theme.onSurfaceVariant
        font: Theme.bodySmall
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 24
        InboxSummaryNumber { objectName: "inbox-overview-needs-reply"; value: "" + overview.needsReplyCount; label: "Needs reply" }
        InboxSummaryNumber { objectName: "inbox-overview-unread"; value: "" + overview.unreadCount; label: "Unread" }
    }
    WorkspaceDivider { Layout.fillWidth: true }
    WorkspaceLabel { text: "Requests & conversations"; color: Theme.onSurface; font: Theme.titleSmall }
    Repeater {
        model: overview.categoryRows
        delegate: Rectangle {
            id: row
            required property var modelData
            objectName: "inbox-overview-" + modelData.key
            Layout.fillWidth: true
            implicitHeight: 40
            radius: 8
            color: rowArea.containsMouse ? Theme.hoverOverlay : "transparent"
            Accessible.role: Accessible.Button
            Accessible.name: modelData.label + ", " + modelData.count
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                spacing: 10
                WorkspaceIcon { name: row.modelData.icon; implicitWidth: 18; implicitHeight: 18; color: Theme.onSurfaceVariant }
                WorkspaceLabel { Layout.fillWidth: true; text: row.modelData.label; color: Theme.onSurface; font: Theme.bodyMedium }
                WorkspaceLabel {
                    objectName: "inbox-overview-count-" + row.modelData.key
                    text: "" + row.modelData.count
                    color: Theme.onSurface
                    font.family: Theme.bodyMedium.family
                    font.pixelSize: Theme.bodyMedium.pixelSize
                    font.weight: Font.DemiBold
                }
            }
            MouseArea {
                id: rowArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: overview.selectCategory(row.modelData.key)
            }
        }
    }
    InboxNotice {
        Layout.fillWidth: true
        icon: "info"
        message: "Reading a request never accepts it. Select a message, then Open conversation to reply in your existing private chat."
    }

    actions: [
        Flow {
            Layout.fillWidth: true
            spacing: 8
            WorkspaceButton { variant: "text"; text: "Jobs"; onClicked: overview.openJobs() }
            WorkspaceButton { variant: "text"; text: "Teams"; onClicked: overview.openTeams() }
            WorkspaceButton { variant: "text"; text: "Contacts"; onClicked: overview.openPeople() }
        }
    ]
}
