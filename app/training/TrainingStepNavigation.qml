import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The steps of the open path: a row of tiles when they fit at the text scale, else a
// drop-down. Choosing the open step again does nothing.
Column {
    id: nav
    property ThemeData theme: Theme
    property TrainingScreenState training: null
    property string pathId: ""
    property int currentIndex: 0
    property int stepCount: 0
    property int reviewed: 0
    readonly property real scale: Theme.textScale > 0 ? Theme.textScale : 1
    readonly property bool tiles: training ? training.stepTilesFit(width, scale) : true
    signal select(int index)

    spacing: 10

    RowLayout {
        width: nav.width
        WorkspaceText {
            Layout.fillWidth: true
            text: "Learning steps"
            font: nav.theme.titleSmall
        }
        WorkspaceText {
            text: nav.reviewed + " of " + nav.stepCount + " reviewed"
            font: nav.theme.bodySmall
            color: nav.theme.onSurfaceVariant
            wrapMode: Text.NoWrap
        }
    }

    Rectangle {
        visible: nav.tiles
        width: nav.width
        height: tileRow.height + 16
        radius: 8
        color: Qt.rgba(nav.theme.primary.r, nav.theme.primary.g, nav.theme.primary.b, 0.03)
        border.width: 1
        border.color: nav.theme.outlineVariant
        Row {
            id: tileRow
            x: 8
            y: 8
            readonly property real tileWidth: (nav.width - 16 - Math.max(0, nav.stepCount - 1) * 16) / Math.max(1, nav.stepCount)
            property real tallest: 0
            Repeater {
                model: nav.training ? nav.training.steps : null
                delegate: Row {
                    id: cell
                    // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                    readonly property TrainingStepNavigation outerNav: nav // qmllint disable unqualified
                    readonly property real outerTileWidth: tileRow.tileWidth // qmllint disable unqualified
                    readonly property real outerTallest: tileRow.tallest // qmllint disable unqualified
                    required property int index
                    required property string shortTitle
                    required property bool reviewed
                    required property bool current
                    Rectangle {
                        visible: cell.index > 0
                        width: 16
                        height: 1
                        anchors.verticalCenter: parent.verticalCenter
                        color: cell.outerNav.theme.outlineVariant
                    }
                    Rectangle {
                        id: tile
                        objectName: "training-step-" + cell.index
                        readonly property color accent: cell.outerNav.theme.primary
                        width: cell.outerTileWidth
                        height: Math.max(tileContent.implicitHeight + 16, cell.outerTallest)
                        // Every tile raises the row to the tallest; Qt 6.4's qmllint cannot see the row from here.
                        Component.onCompleted: tileRow.tallest = Math.max(cell.outerTallest, tileContent.implicitHeight + 16) // qmllint disable unqualified
                        radius: 8
                        color: cell.current ? Qt.rgba(accent.r, accent.g, accent.b, 0.075)
                                            : (cell.reviewed ? Qt.rgba(accent.r, accent.g, accent.b, 0.035)
                                                             : (tileHover.hovered ? Qt.rgba(accent.r, accent.g, accent.b, 0.025)
                                                                                  : (tile.activeFocus ? Qt.rgba(accent.r, accent.g, accent.b, 0.07) : "transparent")))
                        border.width: cell.current ? 1 : 0
                        border.color: Qt.rgba(accent.r, accent.g, accent.b, 0.62)
                        Behavior on color { ColorAnimation { duration: 130; easing.type: Easing.OutCubic } }
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: "Step " + (cell.index + 1) + " of " + cell.outerNav.stepCount
                        Accessible.description: cell.reviewed ? "Reviewed" : "Not yet reviewed"
                        Accessible.selected: cell.current
                        Accessible.onPressAction: if (!cell.current) cell.outerNav.select(cell.index)
                        Keys.onPressed: (event) => {
                            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                                event.accepted = true
                                if (!cell.current) cell.outerNav.select(cell.index)
                            }
                        }
                        HoverHandler { id: tileHover; cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: if (!cell.current) cell.outerNav.select(cell.index) }
                        Row {
                            id: tileContent
                            x: 8
                            y: 8
                            width: tile.width - 16
                            spacing: 8
                            Rectangle {
                                width: 30
                                height: 30
                                radius: 15
                                color: cell.current ? tile.accent
                                                    : (cell.reviewed ? Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.11) : cell.outerNav.theme.surface)
                                border.width: cell.current ? 0 : 1
                                border.color: cell.reviewed ? Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.35) : cell.outerNav.theme.outlineVariant
                                Behavior on color { ColorAnimation { duration: 130; easing.type: Easing.OutCubic } }
                                WorkspaceIcon {
                                    visible: cell.reviewed
                                    anchors.centerIn: parent
                                    width: 16; height: 16
                                    name: "check"
                                    color: cell.current ? cell.outerNav.theme.onPrimary : tile.accent
                                }
                                WorkspaceText {
                                    visible: !cell.reviewed
                                    anchors.centerIn: parent
                                    text: String(cell.index + 1)
                                    font: cell.outerNav.theme.labelLarge
                                    color: cell.current ? cell.outerNav.theme.onPrimary : cell.outerNav.theme.onSurfaceVariant
                                }
                            }
                            Column {
                                width: tileContent.width - 38
                                spacing: 1
                                WorkspaceText {
                                    width: parent.width
                                    text: "Step " + (cell.index + 1)
                                    font: cell.outerNav.theme.bodySmall
                                    color: cell.current ? tile.accent : cell.outerNav.theme.onSurfaceVariant
                                    wrapMode: Text.NoWrap
                                    elide: Text.ElideRight
                                }
                                WorkspaceText {
                                    width: parent.width
                                    text: cell.shortTitle
                                    font: cell.outerNav.theme.labelLarge
                                    color: cell.current ? cell.outerNav.theme.onSurface : cell.outerNav.theme.onSurfaceVariant
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    WorkspaceComboBox {
        id: picker
        visible: !nav.tiles
        objectName: "training-step-picker-" + nav.pathId + "-" + nav.currentIndex
        width: nav.width
        model: nav.training ? nav.training.steps : null
        textRole: "shortTitle"
        currentIndex: nav.currentIndex
        displayText: "Step " + (nav.currentIndex + 1) + " of " + nav.stepCount + " · " + (nav.training ? nav.training.stepShortTitle : "")
        Accessible.name: "Choose a step"
        onActivated: (index) => { if (index !== nav.currentIndex) nav.select(index) }
        delegate: ItemDelegate {
            id: entry
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property TrainingStepNavigation outerNav: nav // qmllint disable unqualified
            readonly property WorkspaceComboBox outerPicker: picker // qmllint disable unqualified
            required property int index
            required property string shortTitle
            required property bool reviewed
            width: entry.outerPicker.width
            contentItem: Row {
                spacing: 10
                TrainingIcon {
                    width: 18; height: 18
                    anchors.verticalCenter: parent.verticalCenter
                    name: entry.reviewed ? "check_circle" : "circle"
                    color: entry.reviewed ? entry.outerNav.theme.primary : entry.outerNav.theme.onSurfaceVariant
                }
                WorkspaceText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: (entry.index + 1) + ". " + entry.shortTitle
                    wrapMode: Text.NoWrap
                }
            }
            background: Rectangle {
                color: entry.highlighted || entry.hovered ? entry.outerNav.theme.surfaceContainerHigh : entry.outerNav.theme.surface
            }
            highlighted: entry.outerPicker.highlightedIndex === entry.index
        }
    }
}
