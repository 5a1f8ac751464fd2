import QtQuick
import QtQuick.Controls.Basic
import Brelt

// The file's ids are in scope in its delegates; the linter of Qt 6.4 does not see them.
// qmllint disable unqualified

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
        delegate: Item {
            id: entry
            required property string recordId
            required property string kind
            required property string label
            required property string icon
            required property string group
            required property bool selected
            required property bool open
            readonly property string text: label
            width: list.width
            height: kind === "heading" ? 30 : kind === "sub" ? 40 : kind === "empty" ? 48 : 44
            objectName: kind === "row" ? "settings-nav-" + recordId
                      : kind === "group" ? "settings-" + recordId + "-toggle"
                      : kind === "sub" ? "settings-" + recordId
                      : kind === "heading" ? "settings-" + recordId : "settings-navigation-empty"
            activeFocusOnTab: kind === "row" || kind === "group" || kind === "sub"
            Accessible.role: kind === "heading" || kind === "empty" ? Accessible.StaticText : Accessible.Button
            Accessible.name: label
            Accessible.selectable: kind === "sub"
            Accessible.selected: selected
            Accessible.description: kind === "group" ? (open ? "Expanded" : "Collapsed") : ""
            Accessible.onPressAction: entry.activate()

            function activate() {
                if (kind === "group") rail.settings.toggleGroup(group)
                else if (kind === "row" || kind === "sub") rail.settings.selectSection(recordId)
            }
            Keys.onReturnPressed: activate()
            Keys.onSpacePressed: activate()
            Keys.onPressed: (event) => {
                if (group === "") return
                if (event.key === Qt.Key_Escape || event.key === Qt.Key_Left) {
                    rail.settings.setGroupExpanded(group, false)
                    rail.focusGroupRow(group)
                    event.accepted = true
                } else if (event.key === Qt.Key_Right) {
                    rail.settings.setGroupExpanded(group, true)
                    event.accepted = true
                }
            }
            onActiveFocusChanged: if (group !== "") rail.settings.setGroupFocused(group, activeFocus)

            HoverHandler {
                enabled: entry.group !== ""
                onHoveredChanged: rail.settings.setGroupHovered(entry.group, hovered)
            }
            TapHandler { onTapped: { entry.activate(); entry.forceActiveFocus() } }

            // A group heading.
            Text {
                visible: entry.kind === "heading"
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 6
                x: 10
                text: entry.label
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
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

            // A row or a group row.
            Rectangle {
                visible: entry.kind === "row" || entry.kind === "group"
                anchors.fill: parent
                radius: 6
                color: entry.selected ? Theme.surfaceContainerLow : "transparent"
                border.width: entry.activeFocus ? 2 : 0
                border.color: Theme.primary
                Rectangle {
                    visible: entry.selected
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
                    name: entry.icon
                    color: entry.selected ? Theme.onSurface : Theme.onSurfaceVariant
                }
                Text {
                    anchors.left: rowIcon.right
                    anchors.leftMargin: 12
                    anchors.right: chevron.left
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.label
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    color: entry.selected ? Theme.onSurface : Theme.onSurfaceVariant
                    font.pixelSize: 14 * Theme.textScale
                    font.weight: entry.selected ? Font.Medium : Font.Normal
                }
                WorkspaceIcon {
                    id: chevron
                    objectName: "settings-" + entry.group + "-chevron"
                    visible: entry.kind === "group"
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: visible ? 17 : 0
                    height: 17
                    name: "expand_more"
                    color: Theme.onSurfaceVariant
                    rotation: entry.open ? 0 : -90
                    Behavior on rotation { NumberAnimation { duration: rail.motion; easing.type: Easing.OutCubic } }
                }
            }

            // A group's sub-item, indented beside the group's thin line.
            Item {
                visible: entry.kind === "sub"
                anchors.fill: parent
                Rectangle {
                    x: 20
                    width: 1
                    height: parent.height
                    color: Qt.rgba(Theme.outlineVariant.r, Theme.outlineVariant.g, Theme.outlineVariant.b, 0.7)
                }
                Rectangle {
                    x: 28
                    width: parent.width - 28
                    height: parent.height
                    radius: 6
                    color: entry.selected ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08) : "transparent"
                    border.width: entry.activeFocus ? 2 : 0
                    border.color: Theme.primary
                    WorkspaceIcon {
                        id: subIcon
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: 17
                        height: 17
                        name: entry.icon
                        color: entry.selected ? Theme.primary : Theme.onSurfaceVariant
                    }
                    Text {
                        anchors.left: subIcon.right
                        anchors.leftMargin: 10
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        elide: Text.ElideRight
                        text: entry.label
                        color: entry.selected ? Theme.primary : Theme.onSurfaceVariant
                        font.pixelSize: 13 * Theme.textScale
                        font.weight: entry.selected ? Font.DemiBold : Font.Normal
                    }
                }
            }
        }
    }

    function focusGroupRow(group) {
        for (let i = 0; i < list.contentItem.children.length; ++i) {
            const child = list.contentItem.children[i]
            if (child.objectName === "settings-" + group + "-toggle") { child.forceActiveFocus(); return }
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
