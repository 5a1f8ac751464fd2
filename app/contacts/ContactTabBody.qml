import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The open tab of a contact's profile. Overview and Activity are short and scroll as one
// column; the Jobs and Documents tabs can be long and build their rows on demand.
Item {
    id: body
    required property ContactsScreenState page
    readonly property var profile: page.profile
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
                model: body.tab === "overview" ? body.page.profileDetails : null
                delegate: ContactInfoRow {
                    required icon
                    required label
                    required value
                    width: column.width // qmllint disable unqualified
                }
            }
            WorkspaceDivider { visible: body.tab === "overview"; width: column.width }
            ContactSectionTitle { visible: body.tab === "overview"; text: "Team memberships" }
            Repeater {
                model: body.tab === "overview" ? body.page.profileTeams : null
                delegate: Row {
                    id: teamRow
                    required property string icon
                    required property string label
                    spacing: 10
                    bottomPadding: 14
                    WorkspaceIcon { name: teamRow.icon; color: body.theme.onSurfaceVariant; width: 19; height: 19 } // qmllint disable unqualified
                    Text {
                        textFormat: Text.PlainText
                        text: teamRow.label
                        color: body.theme.onSurface // qmllint disable unqualified
                        font.family: body.theme.bodyMedium.family // qmllint disable unqualified
                        font.pointSize: 12 * Theme.textScale
                    }
                }
            }
            ContactNothing {
                objectName: "contactNoTeams"
                visible: body.tab === "overview" && body.page.profileTeams.count === 0
                width: column.width
                title: "No shared teams"
            }
            WorkspaceDivider { visible: body.tab === "overview"; width: column.width }
            ContactSectionTitle { visible: body.tab === "overview"; text: "Recent shared jobs" }
            Repeater {
                model: body.tab === "overview" && body.profile.hasRecent === true ? body.page.recentJobs : null
                delegate: RowLayout {
                    id: recentRow
                    required property string title
                    required property string detail
                    required property string due
                    width: column.width // qmllint disable unqualified
                    spacing: 12
                    Rectangle {
                        width: 38; height: 38; radius: 8
                        color: Qt.rgba(body.theme.primary.r, body.theme.primary.g, body.theme.primary.b, 0.12) // qmllint disable unqualified
                        WorkspaceIcon { anchors.centerIn: parent; name: "document"; color: body.theme.primary; width: 18; height: 18 } // qmllint disable unqualified
                    }
                    Column {
                        Layout.fillWidth: true
                        Text {
                            width: parent.width
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            text: recentRow.title
                            color: body.theme.onSurface // qmllint disable unqualified
                            font.family: body.theme.bodyMedium.family // qmllint disable unqualified
                            font.weight: Font.Bold
                        }
                        Text {
                            width: parent.width
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            text: recentRow.detail
                            color: body.theme.onSurfaceVariant // qmllint disable unqualified
                            font: body.theme.bodySmall // qmllint disable unqualified
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: recentRow.due
                        color: body.theme.onSurfaceVariant // qmllint disable unqualified
                        font: body.theme.bodySmall // qmllint disable unqualified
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
                visible: body.tab === "activity" && body.page.activityMessages.count === 0
                         && body.page.activityJobs.count === 0
                width: column.width
                title: "No recent activity"
            }
            Repeater {
                model: body.tab === "activity" ? body.page.activityMessages : null
                delegate: RowLayout {
                    id: messageRow
                    required property string sender
                    required property string message
                    required property string date
                    width: column.width // qmllint disable unqualified
                    spacing: 10
                    WorkspaceIcon { name: "forum"; color: body.theme.onSurfaceVariant; width: 18; height: 18; Layout.alignment: Qt.AlignTop } // qmllint disable unqualified
                    Column {
                        Layout.fillWidth: true
                        Text {
                            width: parent.width
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            text: messageRow.sender
                            color: body.theme.onSurface // qmllint disable unqualified
                            font.family: body.theme.bodySmall.family // qmllint disable unqualified
                            font.weight: Font.Bold
                        }
                        Text {
                            width: parent.width
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            text: messageRow.message
                            color: body.theme.onSurfaceVariant // qmllint disable unqualified
                            font: body.theme.bodySmall // qmllint disable unqualified
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: messageRow.date
                        color: body.theme.onSurfaceVariant // qmllint disable unqualified
                        font: body.theme.bodySmall // qmllint disable unqualified
                        Layout.alignment: Qt.AlignTop
                    }
                }
            }
            Repeater {
                model: body.tab === "activity" ? body.page.activityJobs : null
                delegate: ContactJobRow {
                    required title
                    required due
                    required status
                    width: column.width // qmllint disable unqualified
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
        model: body.tab === "jobs" ? body.page.profileJobs : (body.tab === "documents" ? body.page.profileDocuments : null)
        header: Column {
            width: list.width // qmllint disable unqualified
            topPadding: 20
            bottomPadding: 12
            spacing: 12
            ContactSectionTitle { text: body.tab === "jobs" ? "Shared Jobs" : "Shared documents" } // qmllint disable unqualified
            ContactNothing {
                objectName: "contactTabEmpty"
                visible: list.count === 0 // qmllint disable unqualified
                width: parent.width
                title: body.tab === "jobs" ? "No Jobs have been shared with this contact" : "Nothing here" // qmllint disable unqualified
                text: body.tab === "jobs" ? "" : "Documents shared through your work together will appear here." // qmllint disable unqualified
                icon: body.tab === "jobs" ? "" : "folder" // qmllint disable unqualified
            }
        }
        delegate: Item {
            id: listRow
            required property string title
            required property string due
            required property string status
            width: ListView.view.width
            height: rowLoader.height
            Loader {
                id: rowLoader
                width: parent.width
                sourceComponent: body.tab === "jobs" ? jobRow : documentRow // qmllint disable unqualified
            }
            Component {
                id: jobRow
                ContactJobRow { title: listRow.title; due: listRow.due; status: listRow.status } // qmllint disable unqualified
            }
            Component {
                id: documentRow
                Rectangle {
                    implicitHeight: 60
                    radius: 9
                    color: "transparent"
                    border.width: 1
                    border.color: body.theme.outlineVariant // qmllint disable unqualified
                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 12
                        Rectangle {
                            width: 36; height: 36; radius: 8
                            color: Qt.rgba(body.theme.primary.r, body.theme.primary.g, body.theme.primary.b, 0.12) // qmllint disable unqualified
                            WorkspaceIcon { anchors.centerIn: parent; name: "document"; color: body.theme.primary; width: 18; height: 18 } // qmllint disable unqualified
                        }
                        Column {
                            Layout.fillWidth: true
                            Text {
                                width: parent.width
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                text: listRow.title // qmllint disable unqualified
                                color: body.theme.onSurface // qmllint disable unqualified
                                font.family: body.theme.bodyMedium.family // qmllint disable unqualified
                                font.pointSize: 13 * Theme.textScale
                                font.weight: Font.Bold
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: "Job document"
                                color: body.theme.onSurfaceVariant // qmllint disable unqualified
                                font: body.theme.bodySmall // qmllint disable unqualified
                            }
                        }
                        WorkspaceIcon { name: "arrow_forward"; color: body.theme.onSurfaceVariant; width: 14; height: 14 } // qmllint disable unqualified
                    }
                }
            }
        }
    }
}
