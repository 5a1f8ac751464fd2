import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The file's ids are in scope in its delegates; the linter of Qt 6.4 does not see them.
// qmllint disable unqualified

// The open tab of a contact's profile. Overview and Activity are short and scroll as one
// column; the Jobs and Documents tabs can be long and build their rows on demand.
Item {
    id: body
    property var profile: ({})
    property string tab: "overview"
    property bool reduceMotion: false
    property ThemeData theme: Theme
    signal viewAllJobs()

    // ---- Overview and Activity ----
    SmoothScroll {
        id: scroll
        anchors.fill: parent
        visible: body.tab === "overview" || body.tab === "activity"
        reduceMotion: body.reduceMotion
        contentHeight: column.implicitHeight + 40
        Column {
            id: column
            objectName: "contactTabColumn"
            x: 24
            y: 20
            width: scroll.width - 48
            spacing: 12

            // Overview
            ContactSectionTitle { visible: body.tab === "overview"; text: "Contact details" }
            Repeater {
                model: body.tab === "overview" ? body.profile.details : []
                delegate: ContactInfoRow {
                    required property var modelData
                    width: column.width
                    icon: modelData.icon
                    label: modelData.label
                    value: modelData.value
                }
            }
            WorkspaceDivider { visible: body.tab === "overview"; width: column.width }
            ContactSectionTitle { visible: body.tab === "overview"; text: "Team memberships" }
            Repeater {
                model: body.tab === "overview" ? body.profile.teams : []
                delegate: Row {
                    required property var modelData
                    spacing: 10
                    bottomPadding: 14
                    WorkspaceIcon { name: modelData.icon; color: body.theme.onSurfaceVariant; width: 19; height: 19 }
                    Text {
                        textFormat: Text.PlainText
                        text: modelData.label
                        color: body.theme.onSurface
                        font.family: body.theme.bodyMedium.family
                        font.pointSize: 12 * Theme.textScale
                    }
                }
            }
            ContactNothing {
                objectName: "contactNoTeams"
                visible: body.tab === "overview" && (body.profile.teams || []).length === 0
                width: column.width
                title: "No shared teams"
            }
            WorkspaceDivider { visible: body.tab === "overview"; width: column.width }
            ContactSectionTitle { visible: body.tab === "overview"; text: "Recent shared jobs" }
            Repeater {
                model: body.tab === "overview" && body.profile.hasRecent === true ? body.profile.recentJobs : []
                delegate: RowLayout {
                    required property var modelData
                    width: column.width
                    spacing: 12
                    Rectangle {
                        width: 38; height: 38; radius: 8
                        color: Qt.rgba(body.theme.primary.r, body.theme.primary.g, body.theme.primary.b, 0.12)
                        WorkspaceIcon { anchors.centerIn: parent; name: "document"; color: body.theme.primary; width: 18; height: 18 }
                    }
                    Column {
                        Layout.fillWidth: true
                        Text {
                            width: parent.width
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            text: modelData.title
                            color: body.theme.onSurface
                            font.family: body.theme.bodyMedium.family
                            font.weight: Font.Bold
                        }
                        Text {
                            width: parent.width
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            text: modelData.detail
                            color: body.theme.onSurfaceVariant
                            font: body.theme.bodySmall
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: modelData.due
                        color: body.theme.onSurfaceVariant
                        font: body.theme.bodySmall
                    }
                }
            }
            WorkspaceButton {
                objectName: "contactViewAllJobs"
                visible: body.tab === "overview" && body.profile.hasRecent === true
                variant: "text"
                text: "View all jobs"
                onClicked: body.viewAllJobs()
            }
            ContactNothing {
                objectName: "contactNoRecentJobs"
                visible: body.tab === "overview" && body.profile.hasRecent !== true
                width: column.width
                title: "No shared Jobs"
            }

            // Activity
            ContactSectionTitle { visible: body.tab === "activity"; text: "Recent activity" }
            ContactNothing {
                objectName: "contactNoActivity"
                visible: body.tab === "activity" && (body.profile.activityMessages || []).length === 0
                         && (body.profile.activityJobs || []).length === 0
                width: column.width
                title: "No recent activity"
            }
            Repeater {
                model: body.tab === "activity" ? body.profile.activityMessages : []
                delegate: RowLayout {
                    required property var modelData
                    width: column.width
                    spacing: 10
                    WorkspaceIcon { name: "forum"; color: body.theme.onSurfaceVariant; width: 18; height: 18; Layout.alignment: Qt.AlignTop }
                    Column {
                        Layout.fillWidth: true
                        Text {
                            width: parent.width
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            text: modelData.sender
                            color: body.theme.onSurface
                            font.family: body.theme.bodySmall.family
                            font.weight: Font.Bold
                        }
                        Text {
                            width: parent.width
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            text: modelData.body
                            color: body.theme.onSurfaceVariant
                            font: body.theme.bodySmall
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: modelData.date
                        color: body.theme.onSurfaceVariant
                        font: body.theme.bodySmall
                        Layout.alignment: Qt.AlignTop
                    }
                }
            }
            Repeater {
                model: body.tab === "activity" ? body.profile.activityJobs : []
                delegate: ContactJobRow {
                    required property var modelData
                    width: column.width
                    title: modelData.title
                    due: modelData.due
                    status: modelData.status
                }
            }
        }
    }

    // ---- Jobs and Documents ----
    ListView {
        highlightFollowsCurrentItem: false
        id: list
        objectName: "contactTabList"
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        visible: body.tab === "jobs" || body.tab === "documents"
        clip: true
        spacing: 8
        model: body.tab === "jobs" ? body.profile.jobs : (body.tab === "documents" ? body.profile.documents : [])
        header: Column {
            width: list.width
            topPadding: 20
            bottomPadding: 12
            spacing: 12
            ContactSectionTitle { text: body.tab === "jobs" ? "Shared Jobs" : "Shared documents" }
            ContactNothing {
                objectName: "contactTabEmpty"
                visible: list.count === 0
                width: parent.width
                title: body.tab === "jobs" ? "No Jobs have been shared with this contact" : "Nothing here"
                text: body.tab === "jobs" ? "" : "Documents shared through your work together will appear here."
                icon: body.tab === "jobs" ? "" : "folder"
            }
        }
        delegate: Loader {
            required property var modelData
            width: ListView.view.width
            sourceComponent: body.tab === "jobs" ? jobRow : documentRow
            Component {
                id: jobRow
                ContactJobRow { title: modelData.title; due: modelData.due; status: modelData.status }
            }
            Component {
                id: documentRow
                Rectangle {
                    implicitHeight: 60
                    radius: 9
                    color: "transparent"
                    border.width: 1
                    border.color: body.theme.outlineVariant
                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 12
                        Rectangle {
                            width: 36; height: 36; radius: 8
                            color: Qt.rgba(body.theme.primary.r, body.theme.primary.g, body.theme.primary.b, 0.12)
                            WorkspaceIcon { anchors.centerIn: parent; name: "document"; color: body.theme.primary; width: 18; height: 18 }
                        }
                        Column {
                            Layout.fillWidth: true
                            Text {
                                width: parent.width
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                text: modelData.title
                                color: body.theme.onSurface
                                font.family: body.theme.bodyMedium.family
                                font.pointSize: 13 * Theme.textScale
                                font.weight: Font.Bold
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: "Job document"
                                color: body.theme.onSurfaceVariant
                                font: body.theme.bodySmall
                            }
                        }
                        WorkspaceIcon { name: "arrow_forward"; color: body.theme.onSurfaceVariant; width: 14; height: 14 }
                    }
                }
            }
        }
    }
}
