import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// The week time grid: one column per shown day, one row per hour, each session a block at its
// time (overlapping sessions side by side), today's heading marked and a line at the present
// time. A double tap in a column creates a session on that day.
Item {
    id: grid
    objectName: "scheduleTimeGrid"
    property ScheduleScreenState page
    signal createRequested(var day)

    readonly property real hourHeight: 66
    readonly property real gutter: 55
    readonly property real areaWidth: Math.max(0, width - gutter)
    readonly property real columnWidth: page.dayCount > 0 ? areaWidth / page.dayCount : 0

    // Header row.
    Row {
        id: header
        x: grid.gutter
        height: 64
        Repeater {
            model: grid.page.days
            delegate: Item {
                id: headerCell
                required property var modelData
                required property int index
                objectName: "scheduleDayHeader-" + index
                width: grid.columnWidth // qmllint disable unqualified
                height: header.height // qmllint disable unqualified
                Column {
                    anchors.centerIn: parent
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: headerCell.modelData.weekday
                        font.weight: Font.Bold
                        color: headerCell.modelData.today ? Theme.primary : Theme.onSurface
                    }
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: headerCell.modelData.dayMonth
                        font: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                }
                MouseArea { anchors.fill: parent; onClicked: grid.page.selectShownDay(headerCell.index) } // qmllint disable unqualified
            }
        }
    }
    Rectangle { id: divider; y: header.height; width: grid.width; height: 1; color: Theme.outlineVariant }

    SmoothScroll {
        id: body
        objectName: "scheduleGridBody"
        y: divider.y + 1
        width: grid.width
        height: grid.height - y
        contentHeight: grid.page.bodyHeight
        contentWidth: width

        Item {
            width: body.width
            height: grid.page.bodyHeight

            Repeater {
                model: grid.page.hourLabels
                delegate: Label {
                    required property string modelData
                    required property int index
                    x: 0
                    width: grid.gutter - 9 // qmllint disable unqualified
                    y: index * grid.hourHeight // qmllint disable unqualified
                    horizontalAlignment: Text.AlignRight
                    text: modelData
                    font: Theme.labelSmall
                    color: Theme.onSurfaceVariant
                }
            }

            Item {
                id: area
                objectName: "scheduleDayArea"
                x: grid.gutter
                width: grid.areaWidth
                height: parent.height

                // Double tap anywhere in a column: a new session on that day.
                TapHandler {
                    onDoubleTapped: (eventPoint) => grid.createRequested(grid.page.dayAtX(eventPoint.position.x, area.width))
                }
                Repeater {
                    model: grid.page.hourLabels.length
                    delegate: Rectangle {
                        required property int index
                        y: index * grid.hourHeight // qmllint disable unqualified
                        width: area.width // qmllint disable unqualified
                        height: 1
                        color: Theme.outlineVariant
                    }
                }
                Repeater {
                    model: grid.page.dayCount + 1
                    delegate: Rectangle {
                        required property int index
                        x: Math.min(index * grid.columnWidth, area.width - 1) // qmllint disable unqualified
                        width: 1
                        height: (grid.page.hourLabels.length - 1) * grid.hourHeight // qmllint disable unqualified
                        color: Theme.outlineVariant
                    }
                }
                Repeater {
                    model: grid.page.blocks
                    delegate: Rectangle {
                        id: block
                        required property string recordId
                        required property string title
                        required property string times
                        required property string location
                        required property color colour
                        required property int column
                        required property int lane
                        required property int lanes
                        required property real blockTop
                        required property real blockHeight
                        required property bool selected
                        objectName: "scheduleBlock-" + recordId
                        x: grid.page.blockLeft(column, lane, lanes, grid.columnWidth) // qmllint disable unqualified
                        width: grid.page.blockWidth(lanes, grid.columnWidth) // qmllint disable unqualified
                        y: blockTop
                        height: blockHeight
                        radius: 6
                        color: Qt.tint(Theme.surface, Qt.rgba(colour.r, colour.g, colour.b, 0.10))
                        border.width: selected ? 1.8 : 1
                        border.color: selected ? colour : Qt.rgba(colour.r, colour.g, colour.b, 0.45)
                        clip: true
                        // In a narrow column the times would be cut to "11:0…" and squeeze the
                        // title to "Wee…": the block's place on the hour lines gives the time
                        // there (the details pane spells it out), and the title takes every
                        // line the block has room for.
                        readonly property bool narrow: timesMetrics.advanceWidth > width - 14
                        readonly property real inset: narrow ? 5 : 7
                        TextMetrics { id: timesMetrics; font: Theme.labelSmall; text: block.times }
                        Column {
                            id: blockText
                            x: block.inset; y: block.inset
                            width: block.width - 2 * block.inset
                            spacing: 2
                            WorkspaceLabel {
                                objectName: "scheduleBlockTimes-" + block.recordId
                                visible: !block.narrow
                                width: parent.width
                                text: block.times
                                color: block.colour
                                font: Theme.labelSmall
                                elide: Text.ElideRight
                            }
                            WorkspaceLabel {
                                id: blockTitle
                                objectName: "scheduleBlockTitle-" + block.recordId
                                width: parent.width
                                text: block.title
                                font.pixelSize: block.narrow ? Theme.labelSmall.pixelSize : Theme.bodyMedium.pixelSize
                                font.weight: Font.Bold
                                color: Theme.onSurface
                                wrapMode: block.narrow ? Text.WrapAtWordBoundaryOrAnywhere : Text.Wrap
                                maximumLineCount: block.narrow
                                    ? Math.max(1, Math.floor((block.height - 2 * block.inset) / titleMetrics.height))
                                    : block.height > 65 ? 2 : 1
                                elide: Text.ElideRight
                                FontMetrics { id: titleMetrics; font: blockTitle.font }
                            }
                        }
                        WorkspaceLabel {
                            visible: block.height > 72 && blockText.y + blockText.height + height + 9 <= block.height
                            x: 7
                            width: block.width - 14
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 7
                            text: block.location
                            font: Theme.labelSmall
                            color: Theme.onSurfaceVariant
                            elide: Text.ElideRight
                        }
                        TapHandler { onTapped: grid.page.chooseSession(block.recordId) } // qmllint disable unqualified
                    }
                }
                // The present time, across every column; taps pass through.
                Rectangle {
                    objectName: "scheduleNowLine"
                    visible: grid.page.nowLineTop >= 0
                    y: Math.max(0, grid.page.nowLineTop)
                    width: area.width
                    height: 1.5
                    color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.32)
                }
            }
        }
    }
}
