import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// What needs attention soon, derived afresh from the workspace; only read marks are kept.
Popup {
    id: panel
    // Plain text in the pop-up follows the enlarged text setting.
    font.pointSize: Theme.scaledPointSize
    objectName: "notificationCentre"

    property PellivaneState state
    // An item of the main window: what a notification opens, it opens there.
    property Item context
    property bool barrierDismissible: true
    property bool autoDestroy: true

    function openRow(row) {
        centre.open(row, panel.context)
        close()
    }

    NotificationCentreModel {
        id: centre
        state: panel.state
    }

    modal: true
    dim: true
    focus: true
    padding: 0
    width: Math.min(450, (parent ? parent.width : 498) - 48)
    height: Math.min(650, (parent ? parent.height : 750) - 100)
    x: (parent ? parent.width : 498) - width - 24
    y: 70
    closePolicy: barrierDismissible ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.CloseOnEscape
    onClosed: if (autoDestroy) destroy()

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.35) }
    enter: WorkspaceDialogEnter {}
    exit: WorkspaceDialogExit {}
    background: Rectangle { color: Theme.surface; radius: 14; border.color: Theme.outlineVariant }

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 12
            Rectangle {
                implicitWidth: 38
                implicitHeight: 38
                radius: 10
                color: Theme.primaryContainer
                WorkspaceIcon { anchors.centerIn: parent; width: 20; height: 20; name: "bell"; color: Theme.primary }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                WorkspaceLabel { Layout.fillWidth: true; text: "Notifications"; font.pixelSize: Theme.panelTitle.pixelSize; font.weight: Font.Bold }
                WorkspaceLabel {
                    Layout.fillWidth: true
                    objectName: "notificationUnreadText"
                    text: centre.unreadText
                    color: Theme.onSurfaceVariant
                    font.pixelSize: Theme.detail.pixelSize
                }
            }
            Button {
                objectName: "markAllRead"
                visible: centre.unreadCount >= 1
                text: "Mark all read"
                flat: true
                onClicked: centre.markAllRead()
            }
            ToolButton {
                objectName: "notificationClose"
                text: "\u2715"
                ToolTip.visible: hovered
                ToolTip.text: "Close notifications"
                onClicked: panel.close()
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.outlineVariant }

        ListView {
            highlightFollowsCurrentItem: false
            objectName: "notificationList"
            visible: centre.notifications.count > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: centre.notifications
            delegate: ItemDelegate {
                id: row
                required property int index
                required property string recordId
                required property string title
                required property string subtitle
                required property string timeLabel
                required property string glyph
                required property bool read
                objectName: "notification-" + recordId
                width: ListView.view.width
                onClicked: panel.openRow(index) // qmllint disable unqualified
                Keys.onReturnPressed: panel.openRow(index) // qmllint disable unqualified
                Keys.onEnterPressed: panel.openRow(index) // qmllint disable unqualified
                contentItem: RowLayout {
                    spacing: 14
                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: 40
                        implicitHeight: 40
                        radius: 10
                        color: row.read ? Theme.surfaceContainerHigh : Theme.primaryContainer
                        WorkspaceIcon { anchors.centerIn: parent; width: 20; height: 20; name: row.glyph; color: Theme.primary }
                        Rectangle {
                            objectName: "unreadDot"
                            visible: !row.read
                            width: 13
                            height: 13
                            radius: 6.5
                            color: Theme.primary
                            border.color: Theme.surface
                            border.width: 2
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: -3
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        WorkspaceLabel {
                            Layout.fillWidth: true
                            text: row.title
                            font.weight: row.read ? Font.Medium : Font.Bold
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        WorkspaceLabel {
                            Layout.fillWidth: true
                            text: row.subtitle + "\n" + row.timeLabel
                            color: Theme.onSurfaceVariant
                            font.pixelSize: Theme.detail.pixelSize
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                        }
                    }
                }
                Rectangle {
                    visible: row.index > 0
                    anchors.top: parent.top
                    x: 68
                    width: parent.width - 68
                    height: 1
                    color: Theme.outlineVariant
                }
            }
        }

        Column {
            objectName: "notificationEmpty"
            visible: centre.notifications.count === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            topPadding: 32
            spacing: 8
            WorkspaceIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 42; height: 42; name: "bell"; color: Theme.primary }
            WorkspaceLabel {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Nothing needs your attention"
                font.pixelSize: Theme.emphasis.pixelSize
                font.weight: Font.ExtraBold
            }
            WorkspaceLabel {
                width: parent.width - 64
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Upcoming blocks, due Jobs and team updates will appear here."
                color: Theme.onSurfaceVariant
            }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.outlineVariant }
        WorkspaceLabel {
            Layout.margins: 12
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "Choose what appears here in Settings \u2192 Notifications."
            font.pixelSize: Theme.caption.pixelSize
            color: Theme.onSurfaceVariant
        }
    }
}
