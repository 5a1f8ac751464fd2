import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The navigation rail: the brand, the pages in five groups with live badges, and the
// control that collapses it to an icon strip.
Rectangle {
    id: rail
    property int selectedIndex: 0
    property bool collapsed: false
    property bool collapseControlShown: true
    property string themeName: "system"
    property bool assistantRepliedWhileAway: false
    property int inboxUnreadCount: 0

    signal select(int index)
    signal toggleCollapse()

    // Scrolls the list just far enough that `row` is in view, so a page chosen from
    // elsewhere (a shortcut, a link) shows as selected in the rail too.
    function reveal(row) {
        if (!scroller.overflowing || scroller.height <= 0) return
        const top = row.mapToItem(items, 0, 0).y + items.y
        const bottom = top + row.height + 12
        if (top - 12 < scroller.contentY)
            scroller.contentY = Math.max(0, top - 12)
        else if (bottom > scroller.contentY + scroller.height)
            scroller.contentY = Math.min(scroller.contentHeight - scroller.height, bottom - scroller.height)
    }

    // The list at full size: rows of 44 with 2 below, each captioned group's top space and
    // caption, and the list's padding. When the window is too short for it, rows, group
    // spaces and padding tighten so that every page (Training and Settings too) still shows
    // on a laptop screen; only a shorter window scrolls.
    readonly property real fullListHeight: {
        let rows = 0
        let captions = 0
        for (let g = 0; g < WorkspaceNavigation.groupCount; ++g) {
            rows += WorkspaceNavigation.groupPages(g).length
            if (WorkspaceNavigation.groupCaption(g) !== "") ++captions
        }
        const caption = collapsed ? 8 : 15 + captionMetrics.height + 8
        return 24 + rows * 46 + captions * caption
    }
    readonly property bool tight: fullListHeight > scroller.height + 1
    readonly property real rowHeight: tight ? 36 : 44
    readonly property real listPadding: tight ? 8 : 12

    FontMetrics {
        id: captionMetrics
        font.family: Theme.labelSmall.family
        font.pixelSize: Theme.caption.pixelSize
    }

    objectName: "workspace-navigation"
    width: collapsed ? 64 : 227
    clip: true
    color: WorkspaceNavigation.background(themeName, Theme.dark, Theme.highContrast, Theme.surface)
    Behavior on width {
        NumberAnimation { duration: WorkspaceMotion.duration(280, Theme.disableAnimations); easing.type: Easing.OutCubic }
    }

    Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Theme.outlineVariant; z: 2 }

    // When the window is too short for every page, the list fades out at its foot so it
    // reads as one that scrolls on.
    Rectangle {
        objectName: "workspace-navigation-more"
        z: 1
        visible: scroller.moreBelow
        width: layout.width
        height: 36
        y: scroller.y + scroller.height - height
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(rail.color.r, rail.color.g, rail.color.b, 0) }
            GradientStop { position: 1; color: rail.color }
        }
    }

    Column {
        id: layout
        width: rail.width - 1
        height: rail.height

        Item {
            width: parent.width
            height: 78
            Row {
                x: rail.collapsed ? (parent.width - width) / 2 : 32
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                VimraNavigationMark {
                    size: rail.collapsed ? 24 : 27
                    color: Theme.primary
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    visible: !rail.collapsed
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Brelt"
                    color: Theme.onSurface
                    font: Theme.brand
                    lineHeight: 1.0
                    maximumLineCount: 1
                    clip: true
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.outlineVariant }

        SmoothScroll {
            id: scroller
            width: parent.width
            height: parent.height - 79 - (rail.collapseControlShown ? 51 : 0)
            contentHeight: items.height + 2 * rail.listPadding
            readonly property bool overflowing: contentHeight > height + 1
            readonly property bool moreBelow: overflowing && contentY < contentHeight - height - 1
            ScrollBar.vertical.policy: overflowing ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            Column {
                id: items
                x: rail.collapsed ? 8 : 16
                y: rail.listPadding
                width: scroller.width - 2 * x
                Repeater {
                    model: WorkspaceNavigation.groupCount
                    delegate: Column {
                        id: group
                        required property int index
                        readonly property string caption: WorkspaceNavigation.groupCaption(index)
                        width: items.width // qmllint disable unqualified
                        Item { width: 1; height: group.caption === "" ? 0 : (rail.collapsed ? 8 : 15) * (rail.tight ? 0.4 : 1) } // qmllint disable unqualified
                        Text {
                            visible: group.caption !== "" && !rail.collapsed // qmllint disable unqualified
                            leftPadding: 16; rightPadding: 12; bottomPadding: rail.tight ? 4 : 8 // qmllint disable unqualified
                            width: parent.width
                            text: group.caption
                            color: Theme.onSurfaceVariant
                            font.family: Theme.labelSmall.family
                            font.pixelSize: Theme.caption.pixelSize
                            font.weight: 400
                            font.letterSpacing: 0.7
                            elide: Text.ElideRight
                        }
                        Repeater {
                            model: WorkspaceNavigation.groupPages(group.index)
                            delegate: WorkspaceNavigationItem {
                                required property int modelData
                                readonly property int page: modelData
                                objectName: "workspace-nav-" + page
                                width: items.width // qmllint disable unqualified
                                rowHeight: rail.rowHeight // qmllint disable unqualified
                                iconName: WorkspaceNavigation.icon(page)
                                label: WorkspaceNavigation.title(page)
                                selected: rail.selectedIndex === page // qmllint disable unqualified
                                collapsed: rail.collapsed // qmllint disable unqualified
                                repliedDot: page === WorkspacePage.Assistant && !selected && rail.assistantRepliedWhileAway // qmllint disable unqualified
                                repliedHint: page === WorkspacePage.Assistant ? "Assistant has replied while you were away" : ""
                                unreadCount: page === WorkspacePage.Inbox ? rail.inboxUnreadCount : 0 // qmllint disable unqualified
                                workInProgress: page === WorkspacePage.Training
                                onTapped: rail.select(page) // qmllint disable unqualified
                                onSelectedChanged: if (selected) rail.reveal(this)
                            }
                        }
                    }
                }
            }
        }

        Rectangle { visible: rail.collapseControlShown; width: parent.width; height: 1; color: Theme.outlineVariant }
        Item {
            id: collapseControl
            objectName: "workspace-navigation-collapse"
            visible: rail.collapseControlShown
            width: parent.width
            height: 50
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: rail.collapsed ? "Expand navigation" : "Collapse"
            Keys.onReturnPressed: rail.toggleCollapse()
            Keys.onSpacePressed: rail.toggleCollapse()
            Rectangle {
                anchors.fill: parent
                color: collapseHover.hovered ? Theme.hoverOverlay : "transparent"
                border.width: collapseControl.activeFocus ? 2 : 0
                border.color: Theme.primary
            }
            Row {
                x: rail.collapsed ? (parent.width - width) / 2 : 24
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                WorkspaceIcon {
                    width: 20; height: 20
                    name: rail.collapsed ? "menu" : "menu_open"
                    color: Theme.onSurfaceVariant
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    visible: !rail.collapsed
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Collapse"
                    color: Theme.onSurface
                    font.family: Theme.labelLarge.family
                    font.pixelSize: Theme.titleSmall.pixelSize
                    font.weight: 500
                    font.letterSpacing: -0.12
                    elide: Text.ElideRight
                }
            }
            HoverHandler { id: collapseHover }
            TapHandler { onTapped: rail.toggleCollapse() }
            ToolTip.visible: rail.collapsed && collapseHover.hovered
            ToolTip.text: "Expand navigation"
        }
    }
}
