import QtQuick
import QtQuick.Layouts
import Brelt

// What the side panel shows while nothing is selected: the counts and the way to each kind.
InboxDetailPane {
    id: overview
    property int needsReplyCount: 0
    property int unreadCount: 0
    // The page's overview rows (roles "key", "label", "icon", "count").
    property QtObject categoryRows: null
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
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property InboxOverview outerOverview: overview // qmllint disable unqualified
            required property string key
            required property string label
            required property string icon
            required property int count
            objectName: "inbox-overview-" + row.key
            Layout.fillWidth: true
            implicitHeight: 40
            radius: 8
            color: rowArea.containsMouse ? Theme.hoverOverlay : "transparent"
            Accessible.role: Accessible.Button
            Accessible.name: row.label + ", " + row.count
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                spacing: 10
                WorkspaceIcon { name: row.icon; implicitWidth: 18; implicitHeight: 18; color: Theme.onSurfaceVariant }
                WorkspaceLabel { Layout.fillWidth: true; text: row.label; color: Theme.onSurface; font: Theme.bodyMedium }
                WorkspaceLabel {
                    objectName: "inbox-overview-count-" + row.key
                    text: "" + row.count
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
                onClicked: row.outerOverview.selectCategory(row.key)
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
