import QtQuick
import QtQuick.Controls.Basic
import Brelt

// The page header: menu, back and forward, the page title, the search entry, the
// notification bell and the account menu. All actions are signals for the shell.
Rectangle {
    id: header
    property string title: ""
    property string subtitle: ""
    property int unreadNotifications: 0
    property bool showMenuButton: false
    property bool canGoBack: false
    property bool canGoForward: false
    property string displayLabel: ""
    property string email: ""

    signal search()
    signal notifications()
    signal openSettings()
    signal showShortcuts()
    signal openMenu()
    signal back()
    signal forward()

    // Raw widths; large text is handled by `largeText`, not by the breakpoints.
    readonly property bool largeText: 14 * Theme.textScale > 19
    readonly property bool wideSearch: !largeText && width >= 850
    readonly property bool showBack: width >= 560
    readonly property bool showForward: width >= 720

    objectName: "appHeader"
    implicitHeight: Math.max(largeText ? 88 : 78, row.implicitHeight + 24)
    height: implicitHeight
    color: Theme.canvas

    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.outlineVariant }

    Row {
        id: row
        x: header.width >= 600 ? 24 : 12
        width: header.width - 2 * x
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0

        WorkspaceIconButton {
            id: menuButton
            objectName: "headerMenuButton"
            visible: header.showMenuButton
            iconName: "menu"
            tooltip: "Open menu"
            anchors.verticalCenter: parent.verticalCenter
            onClicked: header.openMenu()
        }
        WorkspaceIconButton {
            id: backButton
            objectName: "headerBackButton"
            visible: header.showBack
            enabled: header.canGoBack
            iconName: "arrow_back"
            tooltip: "Back (Alt + Left)"
            anchors.verticalCenter: parent.verticalCenter
            onClicked: header.back()
        }
        WorkspaceIconButton {
            id: forwardButton
            objectName: "headerForwardButton"
            visible: header.showForward
            enabled: header.canGoForward
            iconName: "arrow_forward"
            tooltip: "Forward (Alt + Right)"
            anchors.verticalCenter: parent.verticalCenter
            onClicked: header.forward()
        }
        Item { width: (menuButton.visible || backButton.visible) ? 12 : 0; height: 1 }
        Text {
            id: titleText
            objectName: "headerTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - x - trailing.width - 16
            text: header.title
            color: Theme.onSurface
            font.family: Theme.titleMedium.family
            font.pixelSize: Theme.emphasis.pixelSize
            font.weight: 500
            font.letterSpacing: -0.1
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            HoverHandler { id: titleHover }
            ToolTip.visible: titleHover.hovered && header.subtitle !== ""
            ToolTip.text: header.subtitle
            ToolTip.delay: 500
        }
        Item { width: 16; height: 1 }
        Row {
            id: trailing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0

            WorkspaceButton {
                id: wideSearchButton
                objectName: "headerSearchField"
                visible: header.wideSearch
                variant: "outlined"
                width: 250
                anchors.verticalCenter: parent.verticalCenter
                text: "Search workspace"
                contentItem: Row {
                    spacing: 10
                    WorkspaceIcon { width: 18; height: 18; name: "search"; color: Theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        width: 250 - 32 - 18 - 10 - shortcutHint.width - 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Search workspace"
                        color: Theme.onSurfaceVariant
                        font: Theme.bodyMedium
                        elide: Text.ElideRight
                    }
                    Text {
                        id: shortcutHint
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Ctrl K"
                        color: Theme.onSurfaceVariant
                        font: Theme.bodySmall
                    }
                }
                onClicked: header.search()
            }
            WorkspaceIconButton {
                objectName: "headerSearchButton"
                visible: !header.wideSearch
                iconName: "search"
                tooltip: "Search Brelt (Ctrl + K)"
                anchors.verticalCenter: parent.verticalCenter
                onClicked: header.search()
            }
            Item { width: 6; height: 1 }
            WorkspaceIconButton {
                id: bell
                objectName: "headerBell"
                iconName: "bell"
                filledIcon: header.unreadNotifications >= 1
                tooltip: "Notifications"
                anchors.verticalCenter: parent.verticalCenter
                onClicked: header.notifications()
                Rectangle {
                    objectName: "headerBellBadge"
                    visible: header.unreadNotifications > 0
                    readonly property bool dotOnly: header.largeText
                    x: parent.width - width - 4
                    y: 4
                    width: dotOnly ? 9 : Math.max(16, badgeText.implicitWidth + 8)
                    height: dotOnly ? 9 : 16
                    radius: height / 2
                    color: Theme.error
                    Text {
                        id: badgeText
                        objectName: "headerBellBadgeText"
                        visible: !parent.dotOnly
                        anchors.centerIn: parent
                        text: WorkspaceNavigation.bellBadge(header.unreadNotifications)
                        color: Theme.onError
                        font.family: Theme.labelSmall.family
                        font.pixelSize: 10
                        font.weight: 700
                    }
                }
            }
            Item { width: 10; height: 1 }
            AbstractButton {
                id: account
                objectName: "headerAccountButton"
                anchors.verticalCenter: parent.verticalCenter
                hoverEnabled: true
                implicitWidth: accountRow.implicitWidth + 4
                implicitHeight: accountRow.implicitHeight + 4
                Accessible.name: "Account"
                contentItem: Row {
                    id: accountRow
                    x: 2; y: 2
                    spacing: 0
                    Rectangle {
                        id: initialsBox
                        objectName: "headerInitials"
                        width: header.largeText ? 56 : 38
                        height: width
                        radius: 6
                        color: Theme.surfaceContainerLow
                        border.width: 1
                        border.color: Theme.outlineVariant
                        WorkspaceLabel {
                            objectName: "headerInitialsText"
                            anchors.centerIn: parent
                            text: Labels.initials(header.displayLabel.trim())
                            color: Theme.onSurface
                            font.family: Theme.labelLarge.family
                            font.pixelSize: Theme.detail.pixelSize
                            font.weight: 500
                        }
                    }
                    Item { visible: header.wideSearch; width: 10; height: 1 }
                    WorkspaceLabel {
                        objectName: "headerDisplayLabel"
                        visible: header.wideSearch
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, 120)
                        text: header.displayLabel
                        color: Theme.onSurface
                        font: Theme.bodySmall
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Item { visible: header.wideSearch; width: 4; height: 1 }
                    WorkspaceIcon {
                        visible: header.wideSearch
                        anchors.verticalCenter: parent.verticalCenter
                        width: 17; height: 17
                        name: "expand_more"
                        color: Theme.onSurfaceVariant
                    }
                }
                background: Rectangle {
                    radius: 8
                    color: account.hovered ? Theme.hoverOverlay : "transparent"
                    border.width: account.visualFocus ? 2 : 0
                    border.color: Theme.primary
                }
                ToolTip.visible: hovered && !accountMenu.visible
                ToolTip.text: "Account"
                ToolTip.delay: 500
                onClicked: accountMenu.open()

                Menu {
                    id: accountMenu
                    objectName: "accountMenu"
                    y: account.height + 6
                    x: account.width - width
                    // Grows with enlarged text so the e-mail line keeps its length.
                    width: Math.round(260 * Math.min(Theme.textScale, 1.6))
                    padding: 6
                    background: Rectangle {
                        color: Theme.surface
                        radius: 8
                        border.width: 1
                        border.color: Theme.outlineVariant
                    }
                    MenuItem {
                        enabled: false
                        height: Math.max(48, identity.implicitHeight + 16)
                        contentItem: Column {
                            id: identity
                            spacing: 2
                            WorkspaceLabel {
                                width: parent.width
                                text: header.displayLabel
                                color: Theme.onSurface
                                font.family: Theme.bodyMedium.family
                                font.pixelSize: Theme.bodyMedium.pixelSize
                                font.weight: 600
                                elide: Text.ElideRight
                            }
                            WorkspaceLabel {
                                visible: header.email !== ""
                                width: parent.width
                                text: header.email
                                color: Theme.onSurfaceVariant
                                font: Theme.bodySmall
                                elide: Text.ElideRight
                            }
                            Item { width: 1; height: 4 }
                            Text {
                                text: "Brelt 2.5.0 · Build 78"
                                color: Theme.onSurfaceVariant
                                font: Theme.bodySmall
                            }
                        }
                        background: Item {}
                    }
                    MenuSeparator {
                        topPadding: 7; bottomPadding: 8
                        contentItem: Rectangle { implicitHeight: 1; color: Theme.outlineVariant }
                    }
                    MenuItem {
                        id: settingsItem
                        objectName: "accountMenuSettings"
                        text: "Settings"
                        onTriggered: header.openSettings()
                        contentItem: Text { text: settingsItem.text; color: Theme.onSurface; font: Theme.bodyMedium; verticalAlignment: Text.AlignVCenter }
                        background: Rectangle { radius: 6; color: settingsItem.highlighted ? Theme.hoverOverlay : "transparent" }
                    }
                    MenuItem {
                        id: shortcutsItem
                        objectName: "accountMenuShortcuts"
                        text: "Keyboard shortcuts"
                        onTriggered: header.showShortcuts()
                        contentItem: Text { text: shortcutsItem.text; color: Theme.onSurface; font: Theme.bodyMedium; verticalAlignment: Text.AlignVCenter }
                        background: Rectangle { radius: 6; color: shortcutsItem.highlighted ? Theme.hoverOverlay : "transparent" }
                    }
                }
            }
        }
    }
}
