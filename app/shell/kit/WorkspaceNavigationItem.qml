import QtQuick
import QtQuick.Controls.Basic
import Brelt

// One row of the navigation rail.
Item {
    id: item
    property string iconName: ""
    property string label: ""
    property bool selected: false
    property bool collapsed: false
    property bool repliedDot: false
    property string repliedHint: ""
    property int unreadCount: 0
    property bool workInProgress: false

    signal tapped()

    readonly property bool hasUnread: unreadCount > 0
    readonly property bool showDot: repliedDot && !selected && !hasUnread
    readonly property bool showWip: workInProgress && !hasUnread && !showDot
    readonly property string hint: WorkspaceNavigation.itemHint(unreadCount, showDot, showWip, repliedHint)
    readonly property color tone: selected ? Theme.onSurface : Theme.onSurfaceVariant

    // The row's own height; a window too short for every page at full size gets shorter rows.
    property real rowHeight: 44

    implicitHeight: rowHeight + 2
    height: rowHeight + 2
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.description: hint
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: item.tapped()
    Keys.onReturnPressed: item.tapped()
    Keys.onSpacePressed: item.tapped()

    Rectangle {
        id: row
        width: parent.width
        height: item.rowHeight
        radius: 6
        color: item.selected ? Theme.surface : "transparent"

        Rectangle {
            anchors.fill: parent
            radius: 6
            color: item.activeFocus ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08)
                 : hover.hovered ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.055) : "transparent"
        }
        Rectangle {
            visible: item.selected
            x: 0; y: 11
            width: 2; height: parent.height - 22
            color: Theme.primary
            radius: 1
        }

        // Expanded: icon, label, indicator.
        Row {
            visible: !item.collapsed
            x: 16
            width: parent.width - 32
            height: parent.height
            spacing: 12
            WorkspaceIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 19; height: 19
                name: item.iconName
                filled: item.selected
                weight: item.selected ? 500 : 400
                color: item.tone
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 31 - (indicator.visible ? indicator.width + 8 : 0) - (wip.visible ? wip.width + 8 : 0)
                text: item.label
                elide: Text.ElideRight
                color: item.tone
                font.family: Theme.labelLarge.family
                font.pixelSize: Theme.labelLarge.pixelSize
                font.weight: item.selected ? 600 : 500
            }
            Item {
                id: indicator
                visible: item.hasUnread || item.showDot
                anchors.verticalCenter: parent.verticalCenter
                width: item.hasUnread ? unread.width : 8
                height: item.hasUnread ? unread.height : 8
                WorkspaceUnreadBadge { id: unread; count: item.unreadCount }
                Rectangle {
                    objectName: "workspace-unread-dot"
                    visible: item.showDot
                    width: 8; height: 8; radius: 4
                    color: Theme.primary
                    border.width: 1
                    border.color: Theme.surface
                    Accessible.ignored: true
                }
            }
            WorkspaceWipBadge { id: wip; visible: item.showWip; dotForm: false; anchors.verticalCenter: parent.verticalCenter }
        }

        // Collapsed: the icon alone, badges overlaid.
        Item {
            visible: item.collapsed
            anchors.fill: parent
            WorkspaceIcon {
                anchors.centerIn: parent
                width: 19; height: 19
                name: item.iconName
                filled: item.selected
                weight: item.selected ? 500 : 400
                color: item.tone
            }
            WorkspaceUnreadBadge { count: item.unreadCount; anchors.top: parent.top; anchors.right: parent.right; anchors.rightMargin: 2 }
            Rectangle {
                objectName: "workspace-unread-dot"
                visible: item.showDot
                anchors.top: parent.top; anchors.topMargin: 8
                anchors.right: parent.right; anchors.rightMargin: 12
                width: 8; height: 8; radius: 4
                color: Theme.primary
                border.width: 1
                border.color: Theme.surface
            }
            WorkspaceWipBadge {
                visible: item.showWip
                dotForm: true
                anchors.top: parent.top; anchors.topMargin: 8
                anchors.right: parent.right; anchors.rightMargin: 14
            }
        }

        HoverHandler { id: hover }
        TapHandler { onTapped: item.tapped() }
        ToolTip.visible: item.collapsed && hover.hovered
        ToolTip.text: item.hint !== "" ? item.label + " · " + item.hint : item.label
        ToolTip.delay: 400
    }
}
