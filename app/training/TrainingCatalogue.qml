import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The catalogue page: the learning paths with search, progress filter and topic chips, the
// card to continue the latest started path, and the grid of path cards.
Flickable {
    id: page
    objectName: "training-catalogue-scroll"
    property ThemeData theme: Theme
    property TrainingScreenState training: null
    property bool reduceMotion: false
    readonly property real scaleFactor: Theme.textScale > 0 ? Theme.textScale : 1
    signal showDisclaimer()

    contentHeight: column.implicitHeight + 56
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    // One single-choice topic chip, without a check mark.
    component TopicChip: Rectangle {
        id: chip
        // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
        readonly property TrainingCatalogue outerPage: page // qmllint disable unqualified
        property string value: ""
        readonly property bool selected: chip.outerPage.training.topic === value
        objectName: "training-topic-" + value
        implicitWidth: chipText.implicitWidth + 28
        implicitHeight: chipText.implicitHeight + 14
        radius: height / 2
        color: selected ? chip.outerPage.theme.secondaryContainer : "transparent"
        border.width: 1
        border.color: selected ? chip.outerPage.theme.secondaryContainer : chip.outerPage.theme.outlineVariant
        activeFocusOnTab: true
        Accessible.role: Accessible.RadioButton
        Accessible.name: value
        Accessible.checked: selected
        Keys.onSpacePressed: chip.outerPage.training.topic = value
        WorkspaceText {
            id: chipText
            anchors.centerIn: parent
            text: chip.value
            font: chip.outerPage.theme.labelLarge
            color: chip.selected ? chip.outerPage.theme.onSecondaryContainer : chip.outerPage.theme.onSurface
            wrapMode: Text.NoWrap
        }
        TapHandler { onTapped: chip.outerPage.training.topic = chip.value }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    ColumnLayout {
        id: column
        x: 28
        y: 28
        width: page.width - 56
        spacing: 18

        // Header: wraps onto two lines on a narrow page.
        Flow {
            Layout.fillWidth: true
            spacing: 12
            Column {
                width: Math.max(0, column.width - exportButton.width - 12) >= 260 ? column.width - exportButton.width - 12 : column.width
                spacing: 4
                WorkspaceText {
                    width: parent.width
                    text: "Learning paths"
                    font: page.theme.headlineSmall
                    Accessible.role: Accessible.Heading
                }
                WorkspaceText {
                    width: parent.width
                    text: "Learn the basics. Find external training."
                    color: page.theme.onSurfaceVariant
                }
            }
            WorkspaceButton {
                id: exportButton
                objectName: "training-export"
                variant: "outlined"
                iconName: "download"
                text: page.training.busyAction === "export" ? "Saving…" : "Export my record"
                enabled: page.training.canSave
                onClicked: page.training.exportRecord(page)
            }
        }

        TrainingDisclaimerNotice {
            Layout.fillWidth: true
            onOpen: page.showDisclaimer()
        }

        TrainingCardSurface {
            objectName: "training-resume"
            Layout.fillWidth: true
            visible: page.training.showContinue
            implicitHeight: resumeRow.implicitHeight + 28
            tapKey: "training-resume-open"
            reduceMotion: page.reduceMotion
            accessibleName: page.training.continueTitle
            onTapped: page.training.openPath(page.training.continuePathId)
            RowLayout {
                id: resumeRow
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 14
                Rectangle {
                    width: 40; height: 40; radius: 8
                    color: Qt.rgba(page.theme.primary.r, page.theme.primary.g, page.theme.primary.b, 0.12)
                    TrainingIcon {
                        anchors.centerIn: parent
                        width: 20; height: 20
                        name: "play"
                        color: page.theme.primary
                    }
                }
                Column {
                    Layout.fillWidth: true
                    WorkspaceText {
                        objectName: "training-resume-title"
                        width: parent.width
                        text: page.training.continueTitle
                        font: page.theme.titleSmall
                    }
                    WorkspaceText {
                        objectName: "training-resume-subtitle"
                        width: parent.width
                        text: page.training.continueSubtitle
                        font: page.theme.bodySmall
                        color: page.theme.onSurfaceVariant
                    }
                }
                WorkspaceIcon {
                    width: 20; height: 20
                    name: "arrow_forward"
                    color: page.theme.onSurfaceVariant
                }
            }
        }

        RowLayout {
            objectName: "training-catalogue-heading"
            Layout.fillWidth: true
            Layout.topMargin: 6
            TrainingSectionHeading {
                Layout.fillWidth: true
                title: "Explore training"
                caption: "Choose a topic and work through each guide at your own pace."
            }
            WorkspaceText {
                objectName: "training-count"
                Layout.alignment: Qt.AlignTop
                text: page.training.countLabel
                font: page.theme.bodySmall
                color: page.theme.onSurfaceVariant
                wrapMode: Text.NoWrap
            }
        }

        GridLayout {
            id: searchRow
            readonly property bool inline: column.width >= 560
            Layout.fillWidth: true
            columns: inline ? 2 : 1
            columnSpacing: 12
            rowSpacing: 10
            WorkspaceTextField {
                id: searchField
                objectName: "training-search"
                Layout.fillWidth: true
                placeholderText: "Search fire safety, asbestos, risk…"
                leftPadding: 40
                text: page.training.search
                onTextEdited: page.training.search = text
                WorkspaceIcon {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18; height: 18
                    name: "search"
                    color: page.theme.onSurfaceVariant
                }
                trailing: WorkspaceIconButton {
                    parent: searchField
                    objectName: "training-search-clear"
                    visible: searchField.text !== ""
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "close"
                    tooltip: "Clear search"
                    onClicked: page.training.search = ""
                }
            }
            Column {
                Layout.preferredWidth: searchRow.inline ? 190 : -1
                Layout.fillWidth: !searchRow.inline
                spacing: 2
                WorkspaceText {
                    text: "Progress"
                    font: page.theme.labelSmall
                    color: page.theme.onSurfaceVariant
                }
                WorkspaceComboBox {
                    objectName: "training-filter-" + page.training.progressFilter
                    width: parent.width
                    model: ["All paths", "In progress", "Reviewed"]
                    currentIndex: page.training.progressFilter === "Reviewed" ? 2
                                  : (page.training.progressFilter === "In progress" ? 1 : 0)
                    Accessible.name: "Progress"
                    onActivated: (index) => page.training.progressFilter = ["All paths", "In progress", "Reviewed"][index]
                }
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 8
            TopicChip { value: "All topics" }
            TopicChip { value: "Fire" }
            TopicChip { value: "Workplace" }
            TopicChip { value: "Hazardous substances" }
        }

        Column {
            objectName: "training-empty"
            Layout.fillWidth: true
            Layout.topMargin: 20
            visible: page.training.paths.count === 0
            spacing: 12
            TrainingIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 32; height: 32
                name: "search_off"
                color: page.theme.onSurfaceVariant
            }
            WorkspaceText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "No learning paths match these filters."
            }
            WorkspaceButton {
                objectName: "training-clear-filters"
                anchors.horizontalCenter: parent.horizontalCenter
                variant: "outlined"
                text: "Clear filters"
                onClicked: page.training.clearFilters()
            }
        }

        GridLayout {
            id: grid
            objectName: "training-grid"
            Layout.fillWidth: true
            visible: page.training.paths.count > 0
            columns: page.training.gridColumns(column.width, page.scaleFactor)
            columnSpacing: 14
            rowSpacing: 14
            readonly property real cellWidth: (column.width - (columns - 1) * columnSpacing) / columns
            Repeater {
                model: page.training.paths
                delegate: Item {
                    id: cell
                    // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                    readonly property real outerCellWidth: grid.cellWidth // qmllint disable unqualified
                    readonly property TrainingCatalogue outerPage: page // qmllint disable unqualified
                    required property string recordId
                    required property string title
                    required property string topic
                    required property string iconKey
                    required property string summary
                    required property int stepCount
                    required property int reviewed
                    required property bool fullyReviewed
                    required property string status
                    required property string actionWord
                    objectName: "training-card-" + recordId
                    Layout.preferredWidth: cell.outerCellWidth
                    Layout.maximumWidth: cell.outerCellWidth
                    Layout.fillHeight: true
                    implicitWidth: cell.outerCellWidth
                    implicitHeight: pathCard.implicitHeight
                    TrainingPathCard {
                        id: pathCard
                        anchors.fill: parent
                        pathId: cell.recordId
                        title: cell.title
                        topic: cell.topic
                        iconKey: cell.iconKey
                        summary: cell.summary
                        stepCount: cell.stepCount
                        reviewed: cell.reviewed
                        fullyReviewed: cell.fullyReviewed
                        status: cell.status
                        actionWord: cell.actionWord
                        reduceMotion: cell.outerPage.reduceMotion
                        onOpenPath: cell.outerPage.training.openPath(cell.recordId)
                    }
                }
            }
        }

        WorkspaceDivider { Layout.fillWidth: true; Layout.topMargin: 10 }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            WorkspaceIcon {
                Layout.alignment: Qt.AlignTop
                width: 16; height: 16
                name: "info"
                color: page.theme.onSurfaceVariant
            }
            WorkspaceText {
                Layout.fillWidth: true
                text: "Sources checked 9 September 2026. HSE material covers Great Britain; fire guidance here is for England and Wales. Check local requirements elsewhere. Course fees, availability and requirements can change."
                font: page.theme.bodySmall
                color: page.theme.onSurfaceVariant
            }
        }
    }
}
