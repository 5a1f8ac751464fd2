import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// A tab's table: a header row and fixed-height rows built on demand, in one frame that
// scrolls sideways as a whole when narrower than `minWidth` × scale. It sits at the top left
// of its space and is only as tall as its rows (or 260 × scale when empty). Horizontal and
// vertical positions are kept per team and `tableId`.
//
// Given: `model` (a row model; each row's roles reach the cells as `row`), `columns` (the
// width share of each column), `headers` (their labels), `rowHeight`, `tableId`, and
//   cell: Component with properties `row` (var), `rowIndex` (int), `column` (int);
//   trailing: Component (the 58-wide last column) with `row` and `rowIndex`;
//   empty: Component shown under the header when there are no rows;
//   isSelected(rowIndex, row) and canTap(rowIndex, row): functions; tapped(rowIndex, row).
Item {
    id: table
    property ThemeData theme: Theme
    property TeamsScreenState screenState: null
    property bool highContrast: false
    property var model: null
    property var columns: []
    property var headers: []
    property real rowHeight: 54
    property string tableId: "table"
    property real minWidth: 850
    property Component cell: null
    property Component trailing: null
    property Component empty: null
    property var isSelected: function(rowIndex, row) { return false }
    property var canTap: function(rowIndex, row) { return true }
    signal tapped(int rowIndex, var row)

    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1
    readonly property real scale: TeamTabKit.tableScale(textScale)
    readonly property int rowCount: model ? model.count : 0
    readonly property real headerHeight: 44 * scale
    readonly property real trailingWidth: 58 * scale
    readonly property real contentWidthValue: TeamTabKit.tableWidth(width, minWidth, textScale)
    readonly property real frameHeight: TeamTabKit.tableHeight(rowCount, rowHeight, textScale, height)
    readonly property string keyPrefix: (screenState ? screenState.openTeamId : "") + "-" + tableId
    readonly property color rule: TeamTabKit.rule(theme.dark, highContrast || theme.highContrast, theme.outlineVariant)

    function columnWidth(i) {
        let total = 0
        for (let j = 0; j < columns.length; ++j) total += columns[j]
        return total > 0 ? (contentWidthValue - trailingWidth - 2) * columns[i] / total : 0
    }

    Rectangle {
        id: frame
        objectName: table.tableId + "-table"
        width: table.width
        height: table.frameHeight
        color: TeamTabKit.teamSurface(table.theme.dark, table.theme.surface)
        border.width: 1
        border.color: table.rule
        clip: true

        Flickable {
            id: sideways
            objectName: table.tableId + "-horizontal"
            x: 1; y: 1
            width: parent.width - 2
            height: parent.height - 2
            contentWidth: table.contentWidthValue - 2
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentWidth > width
            ScrollBar.horizontal: ScrollBar { policy: sideways.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
            onMovementEnded: if (table.screenState) table.screenState.rememberScroll(table.keyPrefix + "-horizontal", contentX)
            Component.onCompleted: if (table.screenState) contentX = Math.min(table.screenState.scrollPosition(table.keyPrefix + "-horizontal"), Math.max(0, contentWidth - width))

            // Header.
            Rectangle {
                id: headerRow
                objectName: table.tableId + "-header"
                width: sideways.contentWidth
                height: table.headerHeight
                color: TeamTabKit.headerSurface(table.theme.dark, table.highContrast || table.theme.highContrast, table.theme.surfaceContainerLow)
                Row {
                    height: parent.height
                    Repeater {
                        model: table.headers
                        delegate: Item {
                            required property int index
                            required property string modelData
                            width: table.columnWidth(index) // qmllint disable unqualified
                            height: headerRow.height // qmllint disable unqualified
                            Text {
                                x: 16
                                width: parent.width - 32
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                text: parent.modelData
                                maximumLineCount: 2
                                wrapMode: Text.Wrap
                                elide: Text.ElideRight
                                color: table.theme.onSurface // qmllint disable unqualified
                                font.family: table.theme.bodyMedium.family // qmllint disable unqualified
                                font.pixelSize: Math.round(14 * Theme.textScale)
                                font.weight: 500
                            }
                            Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: table.rule } // qmllint disable unqualified
                        }
                    }
                }
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: table.rule }
            }

            Loader {
                objectName: table.tableId + "-empty"
                y: table.headerHeight
                width: sideways.width
                height: sideways.height - table.headerHeight
                active: table.rowCount === 0 && table.empty !== null
                sourceComponent: table.empty
            }

            ListView {
                highlightFollowsCurrentItem: false
                id: rows
                objectName: table.tableId + "-rows"
                y: table.headerHeight
                width: sideways.contentWidth
                height: sideways.height - table.headerHeight
                visible: table.rowCount > 0
                clip: true
                model: table.model
                boundsBehavior: Flickable.StopAtBounds
                reuseItems: false
                ScrollBar.vertical: ScrollBar {}
                onMovementEnded: if (table.screenState) table.screenState.rememberScroll(table.keyPrefix + "-rows", contentY)
                Component.onCompleted: if (table.screenState) contentY = table.screenState.scrollPosition(table.keyPrefix + "-rows")

                delegate: AbstractButton {
                    id: rowItem
                    required property var model
                    required property int index
                    readonly property bool selected: table.isSelected(index, model) // qmllint disable unqualified
                    readonly property bool tappable: table.canTap(index, model) // qmllint disable unqualified
                    objectName: table.tableId + "-row-" + index // qmllint disable unqualified
                    width: rows.width // qmllint disable unqualified
                    height: table.rowHeight * table.scale // qmllint disable unqualified
                    hoverEnabled: tappable
                    enabled: true
                    focusPolicy: tappable ? Qt.StrongFocus : Qt.NoFocus
                    Accessible.role: Accessible.Button
                    Accessible.selected: selected
                    onClicked: if (tappable) table.tapped(index, model) // qmllint disable unqualified

                    background: Rectangle {
                        color: rowItem.selected ? TeamTabKit.selectionTint(table.theme.primary) // qmllint disable unqualified
                             : rowItem.activeFocus ? TeamTabKit.focusTint(table.theme.primary)
                             : rowItem.hovered ? TeamTabKit.hoverTint(table.theme.primary)
                             : "transparent"
                        Behavior on color { ColorAnimation { duration: WorkspaceMotion.duration(200, Theme.disableAnimations) } }
                        Rectangle { visible: rowItem.selected; width: 3; height: parent.height; color: table.theme.primary } // qmllint disable unqualified
                        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: table.rule } // qmllint disable unqualified
                    }
                    contentItem: Row {
                        Repeater {
                            model: table.columns.length // qmllint disable unqualified
                            delegate: Item {
                                id: cellBox
                                required property int index
                                width: table.columnWidth(index) // qmllint disable unqualified
                                height: rowItem.height // qmllint disable unqualified
                                clip: true
                                Item {
                                    id: cellSlot
                                    x: 16
                                    width: parent.width - 32
                                    height: parent.height
                                }
                                Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: table.rule } // qmllint disable unqualified
                                Component.onCompleted: {
                                    if (!table.cell) return
                                    const item = table.cell.createObject(cellSlot, { row: rowItem.model, rowIndex: rowItem.index, column: index })
                                    if (item) {
                                        item.anchors.verticalCenter = cellSlot.verticalCenter
                                        if (item.width === 0 || item.width > cellSlot.width) item.width = cellSlot.width
                                    }
                                }
                            }
                        }
                        Item {
                            id: trailingSlot
                            width: table.trailingWidth // qmllint disable unqualified
                            height: rowItem.height
                            Component.onCompleted: {
                                if (!table.trailing) return
                                const item = table.trailing.createObject(trailingSlot, { row: rowItem.model, rowIndex: rowItem.index })
                                if (item) item.anchors.centerIn = trailingSlot
                            }
                        }
                    }
                    HoverHandler { cursorShape: rowItem.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor }
                }
            }
        }
    }
}
