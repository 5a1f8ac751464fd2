import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The dashboard: the user's day at a glance and a launch point into the other pages.
Item {
    id: home
    objectName: "homeScreen"

    property PellivaneState state
    property bool leaving: false
    // The theme's one text scale: the larger of the platform's and the app's setting.
    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1
    readonly property real effectiveWidth: width / textScale
    readonly property int fade: state && state.settings.reduceMotion ? 0 : 180

    function askAssistant() {
        if (leaving) return
        var question = questionField.text.trim()
        if (question === "") return
        leaving = true
        if (fade > 0) leaveTimer.start()
        else finishAsking()
    }
    function finishAsking() {
        var question = questionField.text.trim()
        questionField.text = ""
        WorkspaceIntents.openPage(WorkspacePage.Assistant)
        if (state) state.sendAssistant(question)
        leaving = false
    }

    HomeScreenModel {
        id: dashboard
        state: home.state
        active: home.visible
    }
    Timer {
        id: leaveTimer
        interval: home.fade
        onTriggered: home.finishAsking()
    }

    opacity: leaving ? 0 : 1
    enabled: !leaving
    Behavior on opacity { NumberAnimation { duration: home.fade; easing.type: Easing.InOutCubic } }

    // Fades a card's rows in when the set of rows changes (not when a title changes in place).
    component IdentityFade: NumberAnimation {
        property: "opacity"
        from: 0
        to: 1
        easing.type: Easing.OutCubic
    }

    component ColumnHeading: WorkspaceLabel {
        property int share: 1
        Layout.fillWidth: true
        Layout.preferredWidth: share * 1000
        Layout.minimumWidth: 0
        font.pixelSize: Theme.detail.pixelSize
        font.weight: Font.DemiBold
        color: Theme.onSurfaceVariant
    }

    component Card: Rectangle {
        id: card
        default property alias body: content.data
        readonly property alias contentColumn: content
        property string title
        property string glyph
        property string actionLabel
        signal actionClicked()
        radius: 12
        color: Theme.surface
        border.color: Qt.rgba(Theme.outlineVariant.r, Theme.outlineVariant.g, Theme.outlineVariant.b, 0.75)
        clip: true
        implicitHeight: content.implicitHeight + header.implicitHeight + 1
        ColumnLayout {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0
            RowLayout {
                Layout.margins: 16
                WorkspaceIcon { visible: card.glyph !== ""; name: card.glyph; color: Theme.primary; width: 20; height: 20 }
                WorkspaceLabel { text: card.title; font.pixelSize: Theme.cardTitle.pixelSize; font.weight: Font.DemiBold; Layout.fillWidth: true }
                Button {
                    id: cardAction
                    visible: card.actionLabel !== ""
                    text: card.actionLabel
                    flat: true
                    contentItem: Row {
                        spacing: 6
                        readonly property color ink: cardAction.down ? cardAction.palette.buttonText
                                                     : cardAction.visualFocus ? cardAction.palette.highlight : cardAction.palette.windowText
                        Text { text: cardAction.text; font: cardAction.font; color: parent.ink; anchors.verticalCenter: parent.verticalCenter }
                        WorkspaceIcon { name: "arrow_forward"; width: 16; height: 16; color: parent.ink; anchors.verticalCenter: parent.verticalCenter }
                    }
                    onClicked: card.actionClicked()
                }
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: Theme.outlineVariant }
        }
        Column {
            id: content
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
        }
    }

    Flickable {
        id: pageFlick
        objectName: "dashboard-scroll"
        anchors.fill: parent
        contentHeight: page.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: page
            x: 20
            y: 20
            width: home.width - 40
            spacing: 18

            GridLayout {
                Layout.fillWidth: true
                columns: home.effectiveWidth >= 620 ? 3 : 1
                columnSpacing: 18
                rowSpacing: 14
                ColumnLayout {
                    spacing: 4
                    WorkspaceLabel {
                        objectName: "dashboard-greeting"
                        text: dashboard.greeting
                        font.pixelSize: Theme.displaySmall.pixelSize
                        font.weight: Font.Bold
                        font.letterSpacing: -0.5
                    }
                    WorkspaceLabel { objectName: "dashboard-date"; text: dashboard.longDate; font.pixelSize: Theme.emphasis.pixelSize; color: Theme.onSurfaceVariant }
                }
                Item { visible: home.effectiveWidth >= 620; Layout.fillWidth: true }
                Button {
                    id: createButton
                    objectName: "dashboard-create-menu"
                    Layout.alignment: Qt.AlignTop
                    implicitHeight: 46
                    text: "Create"
                    highlighted: true
                    contentItem: Row {
                        spacing: 6
                        WorkspaceIcon { name: "add"; width: 18; height: 18; color: createButton.palette.brightText; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: createButton.text; font: createButton.font; color: createButton.palette.brightText; anchors.verticalCenter: parent.verticalCenter }
                        WorkspaceIcon { name: "expand_more"; width: 18; height: 18; color: createButton.palette.brightText; anchors.verticalCenter: parent.verticalCenter }
                    }
                    Accessible.name: "Create menu"
                    ToolTip.visible: hovered
                    ToolTip.text: "Create"
                    onClicked: createMenu.open()
                    Menu {
                        id: createMenu
                        y: createButton.height
                        MenuItem { text: "Create a job"; onTriggered: WorkspaceIntents.createJob() }
                        MenuItem { text: "Plan a session"; onTriggered: WorkspaceIntents.addSession() }
                        MenuItem { text: "New template"; onTriggered: WorkspaceIntents.createTemplate() }
                    }
                }
            }

            GridLayout {
                id: cardsGrid
                Layout.fillWidth: true
                columns: home.effectiveWidth >= 1120 ? 2 : 1
                columnSpacing: 18
                rowSpacing: 18

                Card {
                    id: todayCard
                    objectName: "dashboard-today"
                    title: "Today"
                    actionLabel: "View all jobs"
                    onActionClicked: WorkspaceIntents.openPage(WorkspacePage.Jobs)
                    Layout.fillWidth: true
                    Layout.preferredWidth: 3000
                    Layout.minimumWidth: 0
                    Layout.alignment: Qt.AlignTop
                    readonly property real effective: width / home.textScale
                    readonly property string identity: dashboard.jobsKey + "-" + (effective >= 800) + "-" + (effective >= 660)
                    onIdentityChanged: jobsFade.restart()
                    IdentityFade { id: jobsFade; duration: home.fade; target: todayCard.contentColumn }
                    // One menu serves every row: a menu of its own would be built with each
                    // row, and a day can have hundreds of them.
                    Menu {
                        id: jobMenu
                        property string jobId
                        MenuItem { text: "Open job"; onTriggered: WorkspaceIntents.openJob(jobMenu.jobId) }
                        MenuItem { text: "Edit job"; onTriggered: WorkspaceIntents.editJob(jobMenu.jobId) }
                    }
                    WorkspaceLabel {
                        visible: dashboard.jobs.count === 0
                        padding: 18
                        leftPadding: 18 + 18 + 8
                        text: "No jobs are due today."
                        color: Theme.onSurfaceVariant
                        WorkspaceIcon { x: 18; width: 18; height: 18; name: "check"; color: Theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
                    }
                    Rectangle {
                        visible: dashboard.jobs.count > 0
                        width: parent.width
                        height: 32
                        color: Theme.surfaceContainerLow
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            spacing: 10
                            ColumnHeading { text: "Job"; share: 5 }
                            ColumnHeading { text: "Site / client"; share: 3; visible: todayCard.effective >= 800 }
                            ColumnHeading { text: "Due"; share: 2 }
                            ColumnHeading { text: "Status"; share: 2 }
                            ColumnHeading { text: "Assignee"; share: 2; visible: todayCard.effective >= 660 }
                            Item { Layout.preferredWidth: 40 }
                        }
                    }
                    // Every job due today is listed, and a day can have hundreds: only the rows
                    // within the page's visible part (and a screen more) are built, so the
                    // page never holds an item tree that grows with the workspace.
                    ListView {
                        highlightFollowsCurrentItem: false
                        id: todayRows
                        readonly property real placedAt: y + todayCard.contentColumn.y + todayCard.y + cardsGrid.y + page.y
                        readonly property real reach: pageFlick.height
                        width: parent.width
                        height: contentHeight
                        interactive: false
                        cacheBuffer: 0
                        // A current row would be kept built wherever the page is scrolled.
                        currentIndex: -1
                        displayMarginBeginning: -Math.max(0, pageFlick.contentY - placedAt - reach)
                        displayMarginEnd: -Math.max(0, placedAt + height - (pageFlick.contentY + pageFlick.height) - reach)
                        model: dashboard.shownJobs
                        delegate: ItemDelegate {
                            id: jobRow
                            required property string recordId
                            required property string title
                            required property string site
                            required property string due
                            required property string status
                            required property string statusRole
                            required property string assignee
                            required property string initials
                            objectName: "dashboard-job-" + recordId
                            width: todayRows.width // qmllint disable unqualified
                            onClicked: WorkspaceIntents.openJob(recordId)
                            contentItem: RowLayout {
                                spacing: 10
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 5000
                                    WorkspaceLabel { text: jobRow.title; font.weight: Font.DemiBold; maximumLineCount: 2; elide: Text.ElideRight; Layout.fillWidth: true; wrapMode: Text.Wrap }
                                    WorkspaceLabel {
                                        visible: todayCard.effective < 800 && jobRow.site !== "" // qmllint disable unqualified
                                        text: jobRow.site
                                        font.pixelSize: Theme.detail.pixelSize
                                        color: Theme.onSurfaceVariant
                                    }
                                    WorkspaceLabel {
                                        visible: todayCard.effective < 660 // qmllint disable unqualified
                                        text: jobRow.assignee === "Unassigned" ? "Unassigned"
                                                                                         : "Assigned to " + jobRow.assignee
                                        font.pixelSize: Theme.detail.pixelSize
                                        color: Theme.onSurfaceVariant
                                    }
                                }
                                WorkspaceLabel {
                                    visible: todayCard.effective >= 800 // qmllint disable unqualified
                                    Layout.preferredWidth: 3000
                                    Layout.fillWidth: true
                                    text: jobRow.site === "" ? "\u2014" : jobRow.site
                                }
                                WorkspaceLabel { Layout.preferredWidth: 2000; Layout.fillWidth: true; text: jobRow.due }
                                WorkspaceLabel {
                                    objectName: "statusPill"
                                    Layout.preferredWidth: 2000
                                    Layout.fillWidth: true
                                    text: "\u25CF " + jobRow.status
                                    font.pixelSize: Theme.detail.pixelSize
                                    font.weight: Font.DemiBold
                                    color: jobRow.statusRole === "error" ? Theme.error
                                         : jobRow.statusRole === "primary" ? Theme.primary : Theme.onSurfaceVariant
                                }
                                RowLayout {
                                    visible: todayCard.effective >= 660 // qmllint disable unqualified
                                    Layout.preferredWidth: 2000
                                    Layout.fillWidth: true
                                    spacing: 8
                                    Rectangle {
                                        implicitWidth: 28
                                        implicitHeight: 28
                                        radius: 14
                                        color: Theme.surfaceContainerHigh
                                        border.color: Theme.outlineVariant
                                        WorkspaceLabel {
                                            anchors.centerIn: parent
                                            text: jobRow.initials
                                            font.pixelSize: Theme.micro.pixelSize
                                            font.weight: Font.DemiBold
                                            color: Theme.onSurfaceVariant
                                        }
                                    }
                                    WorkspaceLabel {
                                        Layout.fillWidth: true
                                        text: jobRow.assignee
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                }
                                ToolButton {
                                    id: jobOptions
                                    text: "\u22EF"
                                    ToolTip.visible: hovered
                                    ToolTip.text: "Job options"
                                    onClicked: {
                                        jobMenu.jobId = jobRow.recordId // qmllint disable unqualified
                                        jobMenu.parent = jobOptions
                                        jobMenu.open()
                                    }
                                }
                            }
                        }
                    }
                }

                Card {
                    id: scheduleCard
                    objectName: "dashboard-schedule"
                    readonly property string identity: dashboard.sessionsKey
                    onIdentityChanged: sessionsFade.restart()
                    IdentityFade { id: sessionsFade; duration: home.fade; target: scheduleCard.contentColumn }
                    title: "Schedule today"
                    actionLabel: "Schedule"
                    onActionClicked: WorkspaceIntents.openPage(WorkspacePage.Schedules)
                    Layout.fillWidth: true
                    Layout.preferredWidth: 2000
                    Layout.minimumWidth: 0
                    Layout.alignment: Qt.AlignTop
                    Column {
                        visible: dashboard.sessions.count === 0
                        width: parent.width
                        padding: 18
                        spacing: 4
                        WorkspaceLabel { text: "Space to think"; font.weight: Font.DemiBold }
                        WorkspaceLabel { text: "Nothing is scheduled for today."; color: Theme.onSurfaceVariant }
                        WorkspaceButton { variant: "text"; iconName: "add"; text: "Plan a session"; onClicked: WorkspaceIntents.addSession() }
                    }
                    Repeater {
                        model: dashboard.sessions
                        ItemDelegate {
                            id: sessionRow
                            required property string recordId
                            required property string title
                            required property string type
                            required property string place
                            required property string start
                            required property string end
                            required property color colour
                            required property bool running
                            objectName: "dashboard-session-" + recordId
                            width: parent.width
                            onClicked: WorkspaceIntents.openSession(recordId)
                            background: Rectangle { color: sessionRow.running ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.045) : "transparent" }
                            contentItem: RowLayout {
                                spacing: 12
                                Column {
                                    objectName: "dashboardSessionTimes-" + sessionRow.recordId
                                    // Never narrower than its times, so they stay clear of the dot.
                                    Layout.preferredWidth: Math.max(80 * home.textScale, implicitWidth) // qmllint disable unqualified
                                    WorkspaceLabel { text: sessionRow.start; font.weight: Font.DemiBold }
                                    WorkspaceLabel { text: sessionRow.end; color: Theme.onSurfaceVariant }
                                }
                                Column {
                                    spacing: 2
                                    Rectangle {
                                        objectName: "dashboardSessionDot-" + sessionRow.recordId
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        width: sessionRow.running ? 10 : 8
                                        height: width
                                        radius: width / 2
                                        color: sessionRow.colour
                                        border.width: sessionRow.running ? 3 : 0
                                        border.color: Qt.rgba(color.r, color.g, color.b, 0.18)
                                    }
                                    Rectangle {
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        width: 1
                                        height: 42
                                        color: Qt.rgba(sessionRow.colour.r, sessionRow.colour.g,
                                                       sessionRow.colour.b, 0.2)
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 1
                                    WorkspaceLabel { text: sessionRow.type; font.pixelSize: Theme.caption.pixelSize; font.weight: Font.Bold; font.letterSpacing: 0.55; color: sessionRow.colour }
                                    WorkspaceLabel { text: sessionRow.title; font.weight: Font.DemiBold; Layout.fillWidth: true; elide: Text.ElideRight }
                                    WorkspaceLabel { text: sessionRow.place; font.pixelSize: Theme.detail.pixelSize; color: Theme.onSurfaceVariant }
                                }
                                WorkspaceLabel {
                                    objectName: "nowMarker"
                                    visible: sessionRow.running
                                    text: "Now"
                                    color: sessionRow.colour
                                    font.weight: Font.DemiBold
                                }
                                WorkspaceLabel { text: "\u203A"; color: Theme.onSurfaceVariant }
                            }
                        }
                    }
                }

                Card {
                    id: documentsCard
                    objectName: "dashboard-documents"
                    readonly property real effective: width / home.textScale
                    readonly property string identity: dashboard.documentsKey + "-" + (effective >= 560) + "-" + (effective >= 820)
                    onIdentityChanged: documentsFade.restart()
                    IdentityFade { id: documentsFade; duration: home.fade; target: documentsCard.contentColumn }
                    title: "Recent documents"
                    actionLabel: "View all documents"
                    onActionClicked: WorkspaceIntents.openPage(WorkspacePage.Library)
                    Layout.fillWidth: true
                    Layout.preferredWidth: 3000
                    Layout.minimumWidth: 0
                    Layout.alignment: Qt.AlignTop
                    WorkspaceLabel {
                        visible: dashboard.documents.count === 0
                        padding: 18
                        text: "Your recent Library files will appear here."
                        color: Theme.onSurfaceVariant
                    }
                    Rectangle {
                        visible: dashboard.documents.count > 0
                        width: parent.width
                        height: 32
                        color: Theme.surfaceContainerLow
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            spacing: 10
                            ColumnHeading { text: "Name"; share: 6 }
                            ColumnHeading { text: "Type"; share: 2; visible: documentsCard.effective >= 560 }
                            ColumnHeading { text: "Last edited"; share: 2 }
                            ColumnHeading { text: "Owner"; share: 2; visible: documentsCard.effective >= 820 }
                            Item { Layout.preferredWidth: 36 }
                        }
                    }
                    Repeater {
                        model: dashboard.documents
                        ItemDelegate {
                            id: documentRow
                            required property string name
                            required property string kind
                            required property color colour
                            required property string lastEdited
                            required property string owner
                            width: parent.width
                            onClicked: WorkspaceIntents.openPage(WorkspacePage.Library)
                            contentItem: RowLayout {
                                spacing: 10
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 6000
                                    spacing: 1
                                    WorkspaceLabel {
                                        Layout.fillWidth: true
                                        text: documentRow.name
                                        font.weight: Font.Medium
                                        maximumLineCount: 2
                                        wrapMode: Text.Wrap
                                        elide: Text.ElideRight
                                        HoverHandler { id: documentHover }
                                        WorkspaceToolTip { visible: documentHover.hovered; text: documentRow.name }
                                    }
                                    WorkspaceLabel {
                                        visible: documentsCard.effective < 560 // qmllint disable unqualified
                                        text: documentRow.kind
                                        font.pixelSize: Theme.detail.pixelSize
                                        color: Theme.onSurfaceVariant
                                    }
                                }
                                WorkspaceLabel {
                                    visible: documentsCard.effective >= 560 // qmllint disable unqualified
                                    text: documentRow.kind
                                    color: documentRow.colour
                                    Layout.preferredWidth: 2000
                                    Layout.fillWidth: true
                                }
                                WorkspaceLabel { text: documentRow.lastEdited; Layout.preferredWidth: 2000; Layout.fillWidth: true }
                                WorkspaceLabel {
                                    visible: documentsCard.effective >= 820 // qmllint disable unqualified
                                    text: documentRow.owner
                                    Layout.preferredWidth: 2000
                                    Layout.fillWidth: true
                                    elide: Text.ElideRight
                                }
                                ToolButton {
                                    text: "\u2197"
                                    ToolTip.visible: hovered
                                    ToolTip.text: "Open in Library"
                                    onClicked: WorkspaceIntents.openPage(WorkspacePage.Library)
                                }
                            }
                        }
                    }
                }

                Card {
                    objectName: "dashboard-assistant"
                    title: "Ask Brelt Assistant"
                    glyph: "sparkles"
                    actionLabel: "Open"
                    onActionClicked: WorkspaceIntents.openPage(WorkspacePage.Assistant)
                    Layout.fillWidth: true
                    Layout.preferredWidth: 2000
                    Layout.minimumWidth: 0
                    Layout.alignment: Qt.AlignTop
                    RowLayout {
                        width: parent.width - 24
                        x: 12
                        spacing: 8
                        TextField {
                            id: questionField
                            objectName: "dashboard-assistant-input"
                            Layout.fillWidth: true
                            Layout.topMargin: 12
                            Layout.bottomMargin: 12
                            placeholderText: "Ask Brelt anything\u2026"
                            onAccepted: home.askAssistant()
                        }
                        RoundButton {
                            objectName: "dashboard-assistant-send"
                            text: "\u2192"
                            highlighted: true
                            enabled: questionField.text.trim() !== ""
                            ToolTip.visible: hovered
                            ToolTip.text: "Send to Brelt Assistant"
                            onClicked: home.askAssistant()
                        }
                    }
                }
            }
        }
    }
}
