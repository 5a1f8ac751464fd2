import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// One open learning path: the toolbar and heading, the reading of the open step with its
// step navigation, and the resources beside it on a wide page (in a dialog otherwise).
Item {
    id: page
    property ThemeData theme: Theme
    property TrainingScreenState training: null
    property bool reduceMotion: false
    readonly property real scaleFactor: Theme.textScale > 0 ? Theme.textScale : 1
    readonly property bool wide: training ? training.wideLayout(width, scaleFactor) : false
    signal showDisclaimer()
    signal openResources()

    function readingToTop() { reading.contentY = 0 }
    function resourcesToTop() { sidePane.toTop() }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header band.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 12
            Layout.bottomMargin: 14
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                WorkspaceButton {
                    objectName: "training-back"
                    variant: "text"
                    iconName: "arrow_back"
                    text: page.width >= 520 ? "All learning paths" : "All paths"
                    onClicked: page.training.closePath()
                }
                Item { Layout.fillWidth: true }
                WorkspaceButton {
                    objectName: "training-resources-toggle"
                    visible: page.width >= 480
                    variant: "text"
                    text: page.wide && page.training.showResources ? "Hide resources" : "Resources"
                    onClicked: {
                        if (page.wide) page.training.showResources = !page.training.showResources
                        else page.openResources()
                    }
                }
                WorkspaceIconButton {
                    objectName: "training-resources-icon"
                    visible: page.width < 480
                    iconName: "description"
                    tooltip: "Resources"
                    onClicked: page.openResources()
                }
                ToolButton {
                    id: optionsButton
                    objectName: "training-options"
                    enabled: !page.training.busy
                    implicitWidth: 40
                    implicitHeight: 40
                    Accessible.name: "Learning options"
                    ToolTip.visible: hovered
                    ToolTip.text: "Learning options"
                    contentItem: TrainingIcon {
                        name: "more_vert"
                        color: page.theme.onSurfaceVariant
                        implicitWidth: 20
                        implicitHeight: 20
                    }
                    background: Rectangle {
                        radius: 6
                        color: optionsButton.hovered ? page.theme.hoverOverlay : "transparent"
                    }
                    onClicked: optionsMenu.open()
                    Menu {
                        id: optionsMenu
                        y: optionsButton.height
                        MenuItem {
                            objectName: "training-option-export"
                            text: "Export my learning record"
                            enabled: page.training.canSave
                            onTriggered: page.training.exportRecord(page)
                        }
                        MenuItem {
                            objectName: "training-option-reset"
                            text: "Reset this guide’s reading progress"
                            enabled: page.training.canSave
                            onTriggered: page.training.resetReading(page)
                        }
                        MenuItem {
                            objectName: "training-option-disclaimer"
                            text: "Certificates & responsibility"
                            onTriggered: page.showDisclaimer()
                        }
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 14
                Rectangle {
                    width: 46; height: 46; radius: 10
                    color: Qt.rgba(page.theme.primary.r, page.theme.primary.g, page.theme.primary.b, 0.12)
                    TrainingIcon {
                        anchors.centerIn: parent
                        width: 26; height: 26
                        name: TrainingIcons.forKey(page.training.pathIconKey)
                        color: page.theme.primary
                    }
                }
                Column {
                    Layout.fillWidth: true
                    WorkspaceText {
                        objectName: "training-path-title"
                        width: parent.width
                        text: page.training.pathTitle
                        font: page.theme.headlineSmall
                        Accessible.role: Accessible.Heading
                    }
                    WorkspaceText {
                        width: parent.width
                        text: page.training.pathAudience
                        color: page.theme.onSurfaceVariant
                    }
                }
            }
        }
        WorkspaceDivider { Layout.fillWidth: true }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Flickable {
                id: reading
                objectName: "training-reading-scroll"
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: readingColumn.implicitHeight + 48
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: readingColumn
                    width: Math.min(reading.width - 48, 1120)
                    x: (reading.width - width) / 2
                    y: 24
                    spacing: 18

                    TrainingStepNavigation {
                        Layout.fillWidth: true
                        training: page.training
                        pathId: page.training.pathId
                        currentIndex: page.training.stepIndex
                        stepCount: page.training.stepCount
                        reviewed: page.training.reviewedCount
                        onSelect: (index) => page.training.selectStep(index)
                    }

                    WorkspacePageTransition {
                        id: stepTransition
                        objectName: "training-reading-" + page.training.pathId + "-" + page.training.stepId
                        Layout.fillWidth: true
                        Layout.preferredHeight: stepColumn.implicitHeight
                        transitionKey: page.training.pathId + ":" + page.training.stepId
                        reduceMotion: page.reduceMotion
                        offset: 4
                        beginOpacity: 0.82

                        ColumnLayout {
                            id: stepColumn
                            width: stepTransition.width
                            spacing: 10
                            readonly property bool twoColumns: width / page.scaleFactor >= 930

                            RowLayout {
                                spacing: 10
                                WorkspaceText {
                                    objectName: "training-step-label"
                                    text: "Step " + (page.training.stepIndex + 1) + " of " + page.training.stepCount
                                    font: page.theme.labelLarge
                                    color: page.theme.primary
                                    wrapMode: Text.NoWrap
                                }
                                Row {
                                    visible: page.training.stepReviewed
                                    spacing: 4
                                    WorkspaceIcon {
                                        width: 16; height: 16
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: "check"
                                        color: page.theme.primary
                                    }
                                    WorkspaceText {
                                        objectName: "training-step-reviewed"
                                        text: "Reviewed"
                                        font: page.theme.labelLarge
                                        color: page.theme.primary
                                        wrapMode: Text.NoWrap
                                    }
                                }
                            }
                            WorkspaceText {
                                objectName: "training-step-title"
                                Layout.fillWidth: true
                                text: page.training.stepTitle
                                font: page.theme.headlineSmall
                                Accessible.role: Accessible.Heading
                            }
                            GridLayout {
                                Layout.fillWidth: true
                                columns: stepColumn.twoColumns ? 2 : 1
                                columnSpacing: 22
                                rowSpacing: 18

                                // Main column.
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    Layout.alignment: Qt.AlignTop
                                    spacing: 14
                                    Rectangle {
                                        Layout.fillWidth: true
                                        implicitHeight: paragraphs.implicitHeight + 36
                                        radius: 8
                                        color: "transparent"
                                        border.width: 1
                                        border.color: page.theme.outlineVariant
                                        Column {
                                            id: paragraphs
                                            x: 18
                                            y: 18
                                            width: parent.width - 36
                                            spacing: 12
                                            Repeater {
                                                model: page.training.paragraphs
                                                delegate: TextEdit {
                                                    id: paragraph
                                                    // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                                                    readonly property TrainingLearningPath outerPage: page // qmllint disable unqualified
                                                    readonly property Column outerParagraphs: paragraphs // qmllint disable unqualified
                                                    required property string body
                                                    width: paragraph.outerParagraphs.width
                                                    text: body
                                                    readOnly: true
                                                    selectByMouse: true
                                                    wrapMode: TextEdit.Wrap
                                                    textFormat: TextEdit.PlainText
                                                    color: paragraph.outerPage.theme.onSurface
                                                    font: paragraph.outerPage.theme.bodyLarge
                                                }
                                            }
                                        }
                                    }
                                    TrainingSectionHeading {
                                        Layout.fillWidth: true
                                        title: "Try this next"
                                        caption: "Preparation and reflection — not an instruction to perform hazardous work."
                                    }
                                    Rectangle {
                                        Layout.fillWidth: true
                                        implicitHeight: tryColumn.implicitHeight + 16
                                        radius: 8
                                        color: "transparent"
                                        border.width: 1
                                        border.color: page.theme.outlineVariant
                                        Column {
                                            id: tryColumn
                                            x: 14
                                            y: 8
                                            width: parent.width - 28
                                            Repeater {
                                                model: page.training.tryThis
                                                delegate: Column {
                                                    id: tryItem
                                                    // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                                                    readonly property TrainingLearningPath outerPage: page // qmllint disable unqualified
                                                    readonly property Column outerTryColumn: tryColumn // qmllint disable unqualified
                                                    required property int number
                                                    required property string body
                                                    width: tryItem.outerTryColumn.width
                                                    WorkspaceDivider { width: parent.width; visible: tryItem.number > 1 }
                                                    Row {
                                                        width: parent.width
                                                        topPadding: 10
                                                        bottomPadding: 10
                                                        spacing: 12
                                                        Rectangle {
                                                            width: 24; height: 24; radius: 12
                                                            color: Qt.rgba(tryItem.outerPage.theme.primary.r, tryItem.outerPage.theme.primary.g, tryItem.outerPage.theme.primary.b, 0.12)
                                                            WorkspaceText {
                                                                anchors.centerIn: parent
                                                                text: String(tryItem.number)
                                                                font: tryItem.outerPage.theme.labelMedium
                                                                color: tryItem.outerPage.theme.primary
                                                            }
                                                        }
                                                        WorkspaceText {
                                                            width: parent.width - 36
                                                            text: tryItem.body
                                                        }
                                                    }
                                                }
                                            }
                                        }
                                    }
                                }

                                // Side column.
                                ColumnLayout {
                                    Layout.preferredWidth: stepColumn.twoColumns ? 348 : -1
                                    Layout.maximumWidth: stepColumn.twoColumns ? 348 : 100000
                                    Layout.fillWidth: !stepColumn.twoColumns
                                    Layout.alignment: Qt.AlignTop
                                    spacing: 12
                                    TrainingNote {
                                        Layout.fillWidth: true
                                        title: "Pause & reflect"
                                        body: page.training.stepReflection
                                        icon: "speech"
                                    }
                                    TrainingNote {
                                        Layout.fillWidth: true
                                        title: "Know the limits"
                                        body: page.training.pathLimits
                                        icon: "shield"
                                    }
                                    Rectangle {
                                        objectName: "training-external-routes"
                                        Layout.fillWidth: true
                                        visible: page.training.stepId === "course"
                                        implicitHeight: routes.implicitHeight + 28
                                        radius: 8
                                        color: "transparent"
                                        border.width: 1
                                        border.color: page.theme.outlineVariant
                                        Column {
                                            id: routes
                                            x: 14
                                            y: 14
                                            width: parent.width - 28
                                            spacing: 8
                                            TrainingSectionHeading {
                                                width: parent.width
                                                title: "External routes"
                                                caption: "Open the listed provider or official course page."
                                            }
                                            Repeater {
                                                model: page.training.providers
                                                delegate: WorkspaceButton {
                                                    id: routeButton
                                                    // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                                                    readonly property TrainingLearningPath outerPage: page // qmllint disable unqualified
                                                    readonly property Column outerRoutes: routes // qmllint disable unqualified
                                                    required property int index
                                                    required property string course
                                                    required property string address
                                                    objectName: "training-route-" + index
                                                    width: routeButton.outerRoutes.width
                                                    variant: "outlined"
                                                    text: course
                                                    enabled: !routeButton.outerPage.training.busy
                                                    onClicked: routeButton.outerPage.training.openWeb(course, address, routeButton.outerPage)
                                                }
                                            }
                                        }
                                    }
                                    WorkspaceButton {
                                        objectName: "training-record-external"
                                        Layout.fillWidth: true
                                        visible: page.training.stepId === "evidence"
                                        variant: "outlined"
                                        iconName: "note_edit"
                                        text: "Record completed external training"
                                        enabled: page.training.canSave
                                        onClicked: page.training.editRecord(page)
                                    }
                                    WorkspaceText {
                                        Layout.fillWidth: true
                                        text: "Use section " + (page.training.stepIndex + 1) + " of the downloadable workbook for your notes. Find official guidance and external courses in Resources."
                                        font: page.theme.bodySmall
                                        color: page.theme.onSurfaceVariant
                                    }
                                }
                            }
                        }
                    }

                    WorkspaceDivider { Layout.fillWidth: true }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 10
                        WorkspaceButton {
                            objectName: "training-previous"
                            variant: "outlined"
                            iconName: "arrow_back"
                            text: "Previous"
                            enabled: page.training.stepIndex > 0
                            onClicked: page.training.selectStep(page.training.stepIndex - 1)
                        }
                        WorkspaceButton {
                            objectName: "training-unreview"
                            visible: page.training.stepReviewed
                            variant: "text"
                            iconName: "check"
                            text: "Reviewed · undo"
                            enabled: page.training.canSave
                            onClicked: page.training.unreviewStep()
                        }
                        WorkspaceButton {
                            objectName: "training-review-continue"
                            iconName: page.training.stepIndex === page.training.stepCount - 1 ? "check" : "arrow_forward"
                            text: page.training.reviewLabel
                            enabled: page.training.canSave
                            onClicked: page.training.reviewStep()
                        }
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 6
                        WorkspaceText {
                            width: Math.min(implicitWidth, readingColumn.width)
                            text: "Reading progress is not a certificate. Brelt does not issue certificates; external providers do."
                            font: page.theme.bodySmall
                            color: page.theme.onSurfaceVariant
                        }
                        WorkspaceButton {
                            objectName: "training-guide-disclaimer"
                            variant: "text"
                            text: "Certificates & responsibility"
                            onClicked: page.showDisclaimer()
                        }
                    }
                }
            }

            WorkspaceDivider {
                Layout.fillHeight: true
                implicitWidth: 1
                visible: page.wide && page.training.showResources
            }
            WorkspaceResizablePanel {
                objectName: "training-resources"
                Layout.fillHeight: true
                visible: page.wide
                panelId: "training-resources"
                defaultWidth: page.scaleFactor > 1.3 ? 350 : 308
                minWidth: 260
                maxWidth: 460
                open: page.wide && page.training.showResources
                reduceMotion: page.reduceMotion
                TrainingResourcesPane {
                    id: sidePane
                    anchors.fill: parent
                    training: page.training
                    host: page
                }
            }
        }
    }
}
