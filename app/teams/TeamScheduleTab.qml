import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// Qt 6.4's linter sees neither the ids inside delegates and inline components nor the keys of
// the maps the models hand over; the lines that use them say so.

// The Schedule tab of an open team: heading with New session for managers, the period
// navigation and the Day / Week / Month switch, and the calendar frame: the time grid of the
// Day and Week views (blocks placed as TeamScheduleTabModel computes them, the now line
// moving with the screen's 30-second clock) or the six-week month. A tapped session opens its
// details dialog up to 1100 wide, else it shows in the side panel beside the calendar.
// Given by TeamWorkspace: state, screenState, teamId (the page's team), team (the open
// team's summary), layoutWidth (available width over the text scale), isCurrentTab.
Item {
    id: tab
    objectName: "team-tab-content-1"
    property PellivaneState state: null
    property TeamsScreenState screenState: null
    property string teamId: ""
    property var team: ({})
    property real layoutWidth: width
    property bool isCurrentTab: false
    readonly property ThemeData theme: Theme
    readonly property bool sidePanel: layoutWidth > 1250 && screenState.selectedSessionId !== ""
    readonly property real gutterWidth: Math.max(62, 64 * (Theme.textScale > 0 ? Theme.textScale : 1))

    TeamScheduleTabModel {
        id: schedule
        screenState: tab.screenState
        gutter: tab.gutterWidth
        gridWidth: calendarFrame.width - 2
        textScale: Theme.textScale > 0 ? Theme.textScale : 1
    }

    function newSession() {
        ScheduleDialogs.showSessionEditor(tab, tab.state, "", schedule.focusDateTime(), tab.teamId)
    }
    function editSession(sessionId) {
        ScheduleDialogs.showSessionEditor(tab, tab.state, sessionId, schedule.sessionDate(sessionId), tab.teamId)
    }
    function showDetails(sessionId) {
        const dialog = WorkspaceDialogs.showWorkspaceDialog(detailsDialog, tab,
                                                            { screenState: tab.screenState, model: schedule, sessionId: sessionId })
        // Dialogs come back typed as QObject; the linter of Qt 6.4 cannot see `finished`.
        if (dialog) dialog.finished.connect((result) => { if (result === "edit") tab.editSession(sessionId) }) // qmllint disable type
    }
    Component { id: detailsDialog; TeamSessionDetailsDialog {} }

    Column {
        id: page
        objectName: "team-schedule-page"
        width: tab.sidePanel ? parent.width - sideCard.width - 16 : parent.width
        spacing: 0

        Item {
            id: heading
            width: parent.width
            readonly property bool stacked: width < 720 && schedule.canManage
            height: (stacked ? titleBlock.height + 12 + newButton.height : Math.max(titleBlock.height, newButton.height)) + 16
            Column {
                id: titleBlock
                width: heading.stacked || !schedule.canManage ? heading.width : heading.width - 132 - 16
                spacing: 4
                TeamTitle { width: parent.width; text: "Team schedule"; size: 26 }
                Text {
                    objectName: "team-schedule-subtitle"
                    width: parent.width
                    textFormat: Text.PlainText
                    text: schedule.subtitle
                    color: tab.theme.onSurfaceVariant
                    font.family: tab.theme.bodyMedium.family
                    font.pixelSize: Math.round(13 * Theme.textScale)
                    lineHeight: 1.4
                }
            }
            TeamTabAction {
                id: newButton
                objectName: "team-schedule-new-session"
                visible: schedule.canManage
                primary: true
                width: 132
                x: heading.stacked ? 0 : heading.width - width
                y: heading.stacked ? titleBlock.height + 12 : 0
                text: "New session"
                iconName: "add"
                onClicked: tab.newSession()
            }
        }

        Item {
            id: toolbar
            width: parent.width
            readonly property bool stacked: width < 620
            height: stacked ? navigation.height + 8 + viewSwitch.height : Math.max(navigation.height, viewSwitch.height)
            Row {
                id: navigation
                spacing: 4
                width: toolbar.stacked ? toolbar.width : toolbar.width - viewSwitch.width - 12
                WorkspaceIconButton {
                    objectName: "team-schedule-previous"
                    iconName: "arrow_back"
                    tooltip: "Previous " + schedule.view.toLowerCase()
                    onClicked: schedule.movePeriod(-1)
                }
                Text {
                    objectName: "team-schedule-period"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, navigation.width - 40 * 2 - todayButton.width - 16)
                    textFormat: Text.PlainText
                    text: schedule.periodLabel
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    color: tab.theme.onSurface
                    font: tab.theme.titleSmall
                }
                WorkspaceIconButton {
                    objectName: "team-schedule-next"
                    iconName: "arrow_forward"
                    tooltip: "Next " + schedule.view.toLowerCase()
                    onClicked: schedule.movePeriod(1)
                }
                WorkspaceButton {
                    id: todayButton
                    objectName: "team-schedule-today"
                    variant: "text"
                    text: "Today"
                    onClicked: schedule.today()
                }
            }
            Row {
                id: viewSwitch
                x: toolbar.width - width
                y: toolbar.stacked ? navigation.height + 8 : 0
                Repeater {
                    model: ["Day", "Week", "Month"]
                    delegate: AbstractButton {
                        id: segment
                        required property string modelData
                        readonly property bool current: schedule.view === modelData // qmllint disable unqualified
                        objectName: "team-schedule-view-" + modelData
                        width: 81
                        height: 34
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData
                        Accessible.selected: current
                        onClicked: schedule.setView(modelData) // qmllint disable unqualified
                        background: Rectangle {
                            color: segment.current ? Qt.rgba(tab.theme.primary.r, tab.theme.primary.g, tab.theme.primary.b, 0.08) : "transparent" // qmllint disable unqualified
                            border.width: 1
                            border.color: segment.current ? tab.theme.primary : tab.theme.outlineVariant // qmllint disable unqualified
                            Behavior on color { ColorAnimation { duration: WorkspaceMotion.duration(120, Theme.disableAnimations) } }
                        }
                        contentItem: Text {
                            textFormat: Text.PlainText
                            text: segment.modelData
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: segment.current ? tab.theme.onSurface : tab.theme.onSurfaceVariant // qmllint disable unqualified
                            font: tab.theme.labelLarge // qmllint disable unqualified
                        }
                    }
                }
            }
        }

        Item { width: 1; height: 12 }
        Rectangle {
            objectName: "team-schedule-empty-state"
            visible: !schedule.hasSessions
            width: parent.width
            height: visible ? 64 : 0
            radius: 6
            color: "transparent"
            border.width: 1
            border.color: tab.theme.outlineVariant
            Row {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                WorkspaceIcon { name: "event-available"; width: 22; height: 22; color: tab.theme.primary; anchors.verticalCenter: parent.verticalCenter }
                Column {
                    Text { textFormat: Text.PlainText; text: "No team sessions"; color: tab.theme.onSurface; font: tab.theme.titleSmall }
                    Text { textFormat: Text.PlainText; text: "Choose another day or create a session."; color: tab.theme.onSurfaceVariant; font: tab.theme.bodySmall }
                }
            }
        }
        Item { width: 1; height: schedule.hasSessions ? 0 : 12 }

        Rectangle {
            id: calendarFrame
            objectName: "team-schedule-calendar-frame"
            width: parent.width
            height: Math.max(200, Math.min(508, tab.height - y))
            color: TeamTabKit.teamSurface(tab.theme.dark, tab.theme.surface)
            border.width: 1
            border.color: tab.theme.outlineVariant
            clip: true

            // Day and Week.
            Item {
                id: weekFrame
                objectName: schedule.frameKey
                visible: schedule.view !== "Month"
                anchors.fill: parent
                anchors.margins: 1
                Row {
                    id: dayHeader
                    height: 40
                    Item { width: tab.gutterWidth; height: 40 }
                    Repeater {
                        model: schedule.days
                        delegate: AbstractButton {
                            id: dayCell
                            required property var modelData
                            width: (weekFrame.width - tab.gutterWidth) / Math.max(1, schedule.days.length) // qmllint disable unqualified
                            height: 40
                            onClicked: schedule.focusDay(modelData.iso) // qmllint disable unqualified
                            background: Rectangle {
                                color: dayCell.modelData.focus ? Qt.rgba(tab.theme.primary.r, tab.theme.primary.g, tab.theme.primary.b, 0.06) : "transparent"
                                Behavior on color { ColorAnimation { duration: WorkspaceMotion.duration(120, Theme.disableAnimations) } }
                            }
                            contentItem: Text {
                                textFormat: Text.PlainText
                                text: dayCell.modelData.label
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                elide: Text.ElideRight
                                color: dayCell.modelData.focus || dayCell.modelData.sunday ? tab.theme.primary : tab.theme.onSurface
                                font.family: tab.theme.labelLarge.family // qmllint disable unqualified
                                font.pixelSize: Math.round(13 * Theme.textScale)
                                font.weight: 600
                            }
                        }
                    }
                }
                Rectangle { id: headerRule; y: dayHeader.height; width: parent.width; height: 1; color: tab.theme.outlineVariant }
                Flickable {
                    id: grid
                    objectName: "team-schedule-grid"
                    y: headerRule.y + 1
                    width: parent.width
                    height: parent.height - y
                    contentHeight: schedule.gridHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}

                    Repeater {
                        model: schedule.days
                        delegate: Rectangle {
                            required property int index
                            required property var modelData
                            x: tab.gutterWidth + index * (grid.width - tab.gutterWidth) / Math.max(1, schedule.days.length) // qmllint disable unqualified
                            width: (grid.width - tab.gutterWidth) / Math.max(1, schedule.days.length) // qmllint disable unqualified
                            height: schedule.gridHeight // qmllint disable unqualified
                            color: modelData.focus ? Qt.rgba(tab.theme.primary.r, tab.theme.primary.g, tab.theme.primary.b, 0.06) : "transparent"
                            Rectangle { width: 1; height: parent.height; color: Qt.rgba(tab.theme.outline.r, tab.theme.outline.g, tab.theme.outline.b, 0.6) } // qmllint disable unqualified
                        }
                    }
                    Repeater {
                        model: schedule.hours
                        delegate: Item {
                            required property int index
                            required property var modelData
                            width: grid.width // qmllint disable unqualified
                            Rectangle { x: tab.gutterWidth; y: parent.modelData.y; width: grid.width - tab.gutterWidth; height: 1; color: tab.theme.outlineVariant } // qmllint disable unqualified
                            Text {
                                x: 8
                                y: parent.index === 0 ? 2 : parent.modelData.y - 9
                                // The current time's label takes the gutter where they would overlap.
                                visible: nowLabel.text === "" || Math.abs(y - nowLabel.y) >= 14 // qmllint disable unqualified
                                width: Math.max(tab.gutterWidth - 14, 0) // qmllint disable unqualified
                                height: 18
                                textFormat: Text.PlainText
                                text: parent.modelData.text
                                color: tab.theme.onSurfaceVariant // qmllint disable unqualified
                                font.family: tab.theme.bodySmall.family // qmllint disable unqualified
                                font.pixelSize: Math.round(12 * Theme.textScale)
                            }
                        }
                    }
                    Repeater {
                        model: schedule.blocks
                        delegate: Rectangle {
                            id: block
                            required property var modelData
                            objectName: "team-calendar-event-" + modelData.id
                            x: modelData.left
                            y: modelData.top
                            width: modelData.width
                            height: modelData.height
                            radius: 4
                            color: Qt.rgba(tab.theme.primary.r, tab.theme.primary.g, tab.theme.primary.b, modelData.marked ? 0.18 : 0.12) // qmllint disable unqualified
                            border.width: 1
                            border.color: Qt.rgba(tab.theme.primary.r, tab.theme.primary.g, tab.theme.primary.b, modelData.marked ? 0.42 : 0.16) // qmllint disable unqualified
                            clip: true
                            Behavior on color { ColorAnimation { duration: WorkspaceMotion.duration(120, Theme.disableAnimations) } }
                            Rectangle { width: 2; height: parent.height; color: tab.theme.primary } // qmllint disable unqualified
                            Column {
                                x: 8
                                y: block.height >= 26 ? 5 : 2
                                width: block.width - 14
                                spacing: 2
                                Text {
                                    visible: block.modelData.showTime
                                    width: parent.width
                                    textFormat: Text.PlainText
                                    text: block.modelData.time
                                    elide: Text.ElideRight
                                    color: tab.theme.onSurfaceVariant // qmllint disable unqualified
                                    font.pixelSize: block.modelData.narrow ? 11 : 12
                                }
                                Text {
                                    width: parent.width
                                    textFormat: Text.PlainText
                                    text: block.modelData.title
                                    wrapMode: Text.Wrap
                                    maximumLineCount: block.modelData.titleLines
                                    elide: Text.ElideRight
                                    color: tab.theme.onSurface // qmllint disable unqualified
                                    font.pixelSize: Math.round(13 * Theme.textScale)
                                    font.weight: 700
                                }
                                Text {
                                    visible: block.modelData.showLocation
                                    width: parent.width
                                    textFormat: Text.PlainText
                                    text: block.modelData.location
                                    elide: Text.ElideRight
                                    color: tab.theme.onSurfaceVariant // qmllint disable unqualified
                                    font.pixelSize: Math.round(12 * Theme.textScale)
                                }
                            }
                            AbstractButton {
                                objectName: "team-calendar-event-action-" + block.modelData.id
                                anchors.fill: parent
                                hoverEnabled: true
                                ToolTip.visible: hovered
                                ToolTip.text: block.modelData.tooltip
                                ToolTip.delay: 500
                                onClicked: {
                                    if (schedule.tapSession(block.modelData.id, tab.layoutWidth)) tab.showDetails(block.modelData.id) // qmllint disable unqualified
                                }
                            }
                        }
                    }
                    Item {
                        objectName: "team-calendar-now-line"
                        visible: schedule.nowLineShown
                        x: tab.gutterWidth - 3
                        y: schedule.nowLineShown ? schedule.nowLineY - 3.5 : 0
                        width: grid.width - x
                        height: 7
                        Rectangle { width: 7; height: 7; radius: 3.5; color: tab.theme.primary }
                        Rectangle { x: 7; y: 2.5; width: parent.width - 7; height: 2; color: tab.theme.primary }
                    }
                    Text {
                        id: nowLabel
                        visible: schedule.nowLineShown
                        x: 8
                        y: schedule.nowLineLabelTop
                        width: Math.max(tab.gutterWidth - 14, 0)
                        height: 18
                        textFormat: Text.PlainText
                        text: schedule.nowLineLabel
                        color: tab.theme.primary
                        font.pixelSize: Math.round(11 * Theme.textScale)
                        font.weight: 700
                    }
                }
            }

            // Month.
            Item {
                id: monthFrame
                objectName: schedule.view === "Month" ? schedule.frameKey : "month-hidden"
                visible: schedule.view === "Month"
                anchors.fill: parent
                anchors.margins: 1
                Row {
                    id: monthHeader
                    height: 34
                    Repeater {
                        model: ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
                        delegate: Text {
                            required property string modelData
                            width: monthFrame.width / 7 // qmllint disable unqualified
                            height: 34
                            textFormat: Text.PlainText
                            text: modelData
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: tab.theme.onSurfaceVariant // qmllint disable unqualified
                            font: tab.theme.labelLarge // qmllint disable unqualified
                        }
                    }
                }
                Rectangle { id: monthRule; y: monthHeader.height; width: parent.width; height: 1; color: tab.theme.outlineVariant }
                Flickable {
                    id: monthGrid
                    y: monthRule.y + 1
                    width: parent.width
                    height: parent.height - y
                    readonly property real cellHeight: Math.max(height / 6, 100)
                    contentHeight: cellHeight * 6
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    // The sixth week often lies below the frame: the bar says there is more.
                    ScrollBar.vertical: ScrollBar { policy: monthGrid.contentHeight > monthGrid.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }
                    Grid {
                        columns: 7
                        Repeater {
                            model: schedule.monthCells
                            delegate: AbstractButton {
                                id: monthCell
                                required property int index
                                required property var modelData
                                objectName: "team-month-cell-" + index
                                width: monthGrid.width / 7 // qmllint disable unqualified
                                height: monthGrid.cellHeight // qmllint disable unqualified
                                onClicked: schedule.openDay(modelData.iso) // qmllint disable unqualified
                                background: Rectangle {
                                    color: monthCell.modelData.today ? Qt.rgba(tab.theme.primary.r, tab.theme.primary.g, tab.theme.primary.b, 0.06) : "transparent"
                                    Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: tab.theme.outlineVariant } // qmllint disable unqualified
                                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: tab.theme.outlineVariant } // qmllint disable unqualified
                                }
                                contentItem: Column {
                                    padding: 6
                                    spacing: 3
                                    Text {
                                        textFormat: Text.PlainText
                                        text: monthCell.modelData.day
                                        color: tab.theme.onSurface // qmllint disable unqualified
                                        opacity: monthCell.modelData.inMonth ? 1 : 0.55
                                        font.weight: 600
                                        font.pixelSize: Math.round(13 * Theme.textScale)
                                    }
                                    Repeater {
                                        model: monthCell.modelData.lines
                                        delegate: Text {
                                            required property string modelData
                                            width: monthCell.width - 12 // qmllint disable unqualified
                                            textFormat: Text.PlainText
                                            text: modelData
                                            elide: Text.ElideRight
                                            color: tab.theme.primary // qmllint disable unqualified
                                            font.pixelSize: Math.round(12 * Theme.textScale)
                                        }
                                    }
                                    Text {
                                        visible: monthCell.modelData.more !== ""
                                        textFormat: Text.PlainText
                                        text: monthCell.modelData.more
                                        color: tab.theme.onSurfaceVariant // qmllint disable unqualified
                                        font.pixelSize: Math.round(12 * Theme.textScale)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    TeamSessionCard {
        id: sideCard
        visible: tab.sidePanel
        attached: true
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 360
        details: schedule.selected
        teamId: tab.teamId
        screenState: tab.screenState
        border.width: 1
        border.color: tab.theme.outlineVariant
        onCloseRequested: tab.screenState.selectedSessionId = ""
        onEditSession: tab.editSession(details.id)
        onDuplicateSession: schedule.duplicateSession(details.id)
        onDeleteSession: schedule.deleteSession(details.id)
        onOpenJob: (jobId) => schedule.openJob(jobId)
    }
}
