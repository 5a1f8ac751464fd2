import QtQuick
import QtQuick.Controls.Basic
import Brelt

// The Settings rail: the title, the search field and the sections in their groups, with the
// Assistant and Data & Storage groups opening under their rows.
Item {
    id: rail
    objectName: "settings-navigation"
    required property ReferenceSettingsScreenState settings
    property bool reduceMotion: false
    readonly property int motion: WorkspaceMotion.duration(280, Theme.disableAnimations || reduceMotion)

    Column {
        id: head
        x: 14
        y: 18
        width: parent.width - 28
        spacing: 12
        Text {
            text: "Preferences"
            color: Theme.onSurface
            font: Theme.titleMedium
        }
        WorkspaceTextField {
            id: search
            objectName: "settings-search"
            width: parent.width
            placeholderText: "Search settings..."
            Accessible.name: "Search settings"
            text: rail.settings.searchText
            onTextEdited: rail.settings.searchText = text
        }
    }

    ListView {
        highlightFollowsCurrentItem: false
        id: list
        objectName: "settings-navigation-list"
        anchors.top: head.bottom
        anchors.topMargin: 12
        anchors.bottom: divider.top
        x: 8
        width: parent.width - 16
        clip: true
        spacing: 2
        model: rail.settings.navigation
        boundsBehavior: Flickable.StopAtBounds
        delegate: FocusScope {
            id: entry
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property ListView outerList: list // qmllint disable unqualified
            readonly property SettingsNavigationRail outerRail: rail // qmllint disable unqualified
            required property string recordId
            required property string kind
            required property string label
            required property string icon
            required property string group
            required property bool selected
            required property bool open
            required property string accessibleName
            readonly property string text: label
            readonly property bool isGroup: kind === "group"
            width: entry.outerList.width
            height: isGroup ? groupColumn.height : kind === "heading" ? 30 : kind === "empty" ? 48 : 44
            // A group is one pointer region and one focus wrapper around its row and its
            // sub-list; the wrapper itself is not a stop of the keyboard.
            objectName: kind === "row" ? "settings-nav-" + recordId
                      : isGroup ? "settings-" + recordId + "-hover-region"
                      : kind === "heading" ? "settings-" + recordId : "settings-navigation-empty"
            activeFocusOnTab: kind === "row"
            Accessible.role: kind === "row" ? Accessible.Button : kind === "heading" || kind === "empty" ? Accessible.StaticText : Accessible.Grouping
            Accessible.name: accessibleName
            Accessible.selected: kind === "row" && selected
            Accessible.onPressAction: if (kind === "row") entry.outerRail.settings.selectSection(recordId)

            Keys.onReturnPressed: if (kind === "row") entry.outerRail.settings.selectSection(recordId)
            Keys.onSpacePressed: if (kind === "row") entry.outerRail.settings.selectSection(recordId)
            Keys.onPressed: (event) => {
                if (!entry.isGroup) return
                if (event.key === Qt.Key_Escape || event.key === Qt.Key_Left) {
                    entry.outerRail.settings.setGroupExpanded(entry.group, false)
                    groupRow.forceActiveFocus()
                    event.accepted = true
                } else if (event.key === Qt.Key_Right) {
                    entry.outerRail.settings.setGroupExpanded(entry.group, true)
                    event.accepted = true
                }
            }
            onActiveFocusChanged: if (isGroup) entry.outerRail.settings.setGroupFocused(group, activeFocus)
            HoverHandler {
                enabled: entry.isGroup
                onHoveredChanged: entry.outerRail.settings.setGroupHovered(entry.group, hovered)
            }

            // A group heading.
            Text {
                visible: entry.kind === "heading"
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 6
                x: 10
                text: entry.label
                color: Theme.onSurfaceVariant
                font.pixelSize: Math.round(12 * Theme.textScale)
                font.weight: Font.Medium
                font.letterSpacing: 0.7
            }
            Text {
                visible: entry.kind === "empty"
                anchors.verticalCenter: parent.verticalCenter
                x: 10
                width: parent.width - 20
                wrapMode: Text.Wrap
                text: entry.label
                color: Theme.onSurfaceVariant
                font: Theme.bodyMedium
            }

            // A plain row.
            NavRowLook {
                visible: entry.kind === "row"
                anchors.fill: parent
                icon: entry.icon
                label: entry.label
                selected: entry.selected
                focused: entry.activeFocus
            }
            TapHandler {
                enabled: entry.kind === "row"
                onTapped: { entry.outerRail.settings.selectSection(entry.recordId); entry.forceActiveFocus() }
            }

            // A group: its row, then its sub-list, which grows open and shrinks closed. Placed
            // by anchors, not by a positioner, so the sub-list is under the row from the
            // moment it opens, even within the click that opened it.
            Item {
                id: groupColumn
                visible: entry.isGroup
                width: parent.width
                height: groupRow.height + expansion.height
                NavRowLook {
                    id: groupRow
                    objectName: entry.isGroup ? "settings-" + entry.recordId + "-toggle" : ""
                    readonly property string text: entry.label
                    width: parent.width
                    height: 44
                    icon: entry.icon
                    label: entry.label
                    selected: entry.selected
                    focused: activeFocus
                    chevronKey: "settings-" + entry.group + "-chevron"
                    showChevron: true
                    open: entry.open
                    motion: entry.outerRail.motion
                    activeFocusOnTab: entry.isGroup
                    Accessible.role: Accessible.Button
                    Accessible.name: entry.accessibleName
                    Accessible.description: entry.open ? "Expanded" : "Collapsed"
                    Accessible.onPressAction: entry.outerRail.settings.toggleGroup(entry.group)
                    Keys.onReturnPressed: entry.outerRail.settings.toggleGroup(entry.group)
                    Keys.onSpacePressed: entry.outerRail.settings.toggleGroup(entry.group)
                    TapHandler { onTapped: { entry.outerRail.settings.toggleGroup(entry.group); groupRow.forceActiveFocus() } }
                }
                Item {
                    id: expansion
                    objectName: entry.isGroup ? "settings-" + entry.group + "-expansion" : ""
                    anchors.top: groupRow.bottom
                    width: parent.width
                    height: entry.open ? submenu.implicitHeight : 0
                    visible: height > 0
                    clip: true
                    Behavior on height { NumberAnimation { duration: entry.outerRail.motion; easing.type: Easing.OutCubic } }
                    // The group's thin line beside its sub-items.
                    Rectangle {
                        x: 20
                        y: submenu.topPadding
                        width: 1
                        height: submenu.height - submenu.topPadding
                        color: Qt.rgba(Theme.outlineVariant.r, Theme.outlineVariant.g, Theme.outlineVariant.b, 0.7)
                    }
                    Column {
                        id: submenu
                        objectName: entry.isGroup ? "settings-" + entry.group + "-submenu" : ""
                        width: parent.width
                        topPadding: 2
                        spacing: 2
                        Repeater {
                            model: !entry.isGroup ? null
                                 : entry.group === "assistant" ? entry.outerRail.settings.assistantItems : entry.outerRail.settings.storageItems
                            delegate: Item {
                                id: sub
                                // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                                readonly property SettingsNavigationRail outerRail: rail // qmllint disable unqualified
                                readonly property Column outerSubmenu: submenu // qmllint disable unqualified
                                required property string recordId
                                required property string label
                                required property string icon
                                required property bool selected
                                readonly property string text: label
                                objectName: "settings-" + recordId
                                width: sub.outerSubmenu.width
                                height: 40
                                activeFocusOnTab: true
                                Accessible.role: Accessible.Button
                                Accessible.name: label
                                Accessible.selectable: true
                                Accessible.selected: selected
                                Accessible.onPressAction: sub.outerRail.settings.selectSection(recordId)
                                Keys.onReturnPressed: sub.outerRail.settings.selectSection(recordId)
                                Keys.onSpacePressed: sub.outerRail.settings.selectSection(recordId)
                                TapHandler { onTapped: { sub.outerRail.settings.selectSection(sub.recordId); sub.forceActiveFocus() } }
                                Rectangle {
                                    x: 28
                                    width: parent.width - 28
                                    height: parent.height
                                    radius: 6
                                    color: sub.selected ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08) : "transparent"
                                    border.width: sub.activeFocus ? 2 : 0
                                    border.color: Theme.primary
                                    WorkspaceIcon {
                                        id: subIcon
                                        x: 10
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 17
                                        height: 17
                                        name: sub.icon
                                        color: sub.selected ? Theme.primary : Theme.onSurfaceVariant
                                    }
                                    Text {
                                        anchors.left: subIcon.right
                                        anchors.leftMargin: 10
                                        anchors.right: parent.right
                                        anchors.verticalCenter: parent.verticalCenter
                                        elide: Text.ElideRight
                                        text: sub.label
                                        color: sub.selected ? Theme.primary : Theme.onSurfaceVariant
                                        font.pixelSize: 13 * Theme.textScale
                                        font.weight: sub.selected ? Font.DemiBold : Font.Normal
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // A row of the rail: icon, label and, on a group row, the chevron that turns as it opens.
    component NavRowLook: Item {
        id: look
        property string icon
        property string label
        property bool selected
        property bool focused
        property bool showChevron: false
        property bool open: false
        property string chevronKey: ""
        property int motion: 0
        Rectangle {
            anchors.fill: parent
            radius: 6
            color: look.selected ? Theme.surfaceContainerLow : "transparent"
            border.width: look.focused ? 2 : 0
            border.color: Theme.primary
            Rectangle {
                visible: look.selected
                width: 2
                height: parent.height
                color: Theme.primary
            }
            WorkspaceIcon {
                id: rowIcon
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                name: look.icon
                color: look.selected ? Theme.onSurface : Theme.onSurfaceVariant
            }
            Text {
                anchors.left: rowIcon.right
                anchors.leftMargin: 12
                anchors.right: chevron.left
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: look.label
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: look.selected ? Theme.onSurface : Theme.onSurfaceVariant
                font.pixelSize: 14 * Theme.textScale
                font.weight: look.selected ? Font.Medium : Font.Normal
            }
            WorkspaceIcon {
                id: chevron
                objectName: look.chevronKey
                visible: look.showChevron
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: visible ? 17 : 0
                height: 17
                name: "expand_more"
                color: Theme.onSurfaceVariant
                rotation: look.open ? 0 : -90
                Behavior on rotation { NumberAnimation { duration: look.motion; easing.type: Easing.OutCubic } }
            }
        }
    }

    Rectangle {
        id: divider
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: parent.width
        height: 1
        color: Theme.outlineVariant
    }
}
