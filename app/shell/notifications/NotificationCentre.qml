import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Brelt

// What needs attention soon, derived afresh from the workspace; only read marks are kept.
Popup {
    id: panel
    // Plain text in the pop-up follows the enlarged text setting.
    font.pointSize: Qt.application.font.pointSize > 0 ? Qt.application.font.pointSize * Theme.textScale : -1
    objectName: "notificationCentre"

    property PellivaneState state
    property var navigateTo
    property Item context
    property bool barrierDismissible: true
    property bool autoDestroy: true

    function navigate(page) {
        if (typeof navigateTo === "function") navigateTo(page)
    }
    function openRow(row) {
        var action = centre.open(row)
        close()
        if (action.kind === undefined) return
        if (action.kind === "team") {
            if (state && typeof state.selectTeam === "function") state.selectTeam(action.teamIndex)
            navigate(6)
            return
        }
        navigate(action.page)
        if (action.kind !== "job") return
        var host = panel.context
        var delay = state && state.reduceMotion ? 0 : 160
        var go = function() { if (host) PageDialogs.requestFollowUp(host, action) }
        if (delay === 0) { go(); return }
        var timer = Qt.createQmlObject("import QtQuick; Timer { interval: " + delay + " }", host)
        timer.triggered.connect(function() { go(); timer.destroy() })
        timer.start()
    }

    readonly property var iconNames: ({
        "calendar": "calendar", "briefcase": "jobs", "dashboard-custom": "dashboard", "person": "people",
        "group": "groups", "pdf": "pdf", "document": "document", "image": "image", "file": "file",
        "grid": "description", "alarm-add": "calendar", "sparkle": "sparkles", "event-available": "calendar",
        "checklist": "check", "rate-review": "description", "priority-high": "error", "forum": "inbox",
        "task": "check", "warning": "warning", "verified": "check"
    })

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
                Label { Layout.fillWidth: true; text: "Notifications"; font.pixelSize: 17 * Theme.textScale; font.weight: Font.Bold }
                Label {
                    Layout.fillWidth: true
                    objectName: "notificationUnreadText"
                    text: centre.unreadText
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 12 * Theme.textScale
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
                onClicked: panel.openRow(index)
                Keys.onReturnPressed: panel.openRow(index)
                Keys.onEnterPressed: panel.openRow(index)
                contentItem: RowLayout {
                    spacing: 14
                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: 40
                        implicitHeight: 40
                        radius: 10
                        color: row.read ? Theme.surfaceContainerHigh : Theme.primaryContainer
                        WorkspaceIcon { anchors.centerIn: parent; width: 20; height: 20; name: panel.iconNames[row.glyph] || "info"; color: Theme.primary }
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
                        Label {
                            Layout.fillWidth: true
                            text: row.title
                            font.weight: row.read ? Font.Medium : Font.Bold
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Label {
                            Layout.fillWidth: true
                            text: row.subtitle + "\n" + row.timeLabel
                            color: Theme.onSurfaceVariant
                            font.pixelSize: 12 * Theme.textScale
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
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Nothing needs your attention"
                font.pixelSize: 16 * Theme.textScale
                font.weight: Font.ExtraBold
            }
            Label {
                width: parent.width - 64
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Upcoming blocks, due Jobs and team updates will appear here."
                color: Theme.onSurfaceVariant
            }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.outlineVariant }
        Label {
            Layout.margins: 12
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "Choose what appears here in Settings \u2192 Notifications."
            font.pixelSize: 11 * Theme.textScale
            color: Theme.onSurfaceVariant
        }
    }
}
