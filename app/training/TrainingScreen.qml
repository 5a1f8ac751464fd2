import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The Training page: the catalogue of learning paths, or one open path with its steps and
// resources. The screen state holds the logic; this view holds layout and bindings.
Rectangle {
    id: screen
    objectName: "training-full-page"
    property PellivaneState state: null
    property ThemeData theme: Theme
    readonly property real scaleFactor: Theme.textScale > 0 ? Theme.textScale : 1
    readonly property bool reduceMotion: state ? state.settings.reduceMotion : false
    property bool disclaimerOpen: false
    property bool resourceDialogOpen: false
    readonly property TrainingScreenState screenState: training

    color: theme.surface

    TrainingScreenState {
        id: training
        state: screen.state
        onNotice: (text) => { noticeBar.hide(); noticeBar.show(text, 4000) }
        onReadingStart: (includeResources) => {
            const page = pathPage.item as TrainingLearningPath
            if (!page) return
            page.readingToTop()
            if (includeResources) page.resourcesToTop()
        }
    }

    // Runs `closed` once the dialog has closed; false when none was shown.
    function whenClosed(dialog, closed) {
        if (!dialog) return false
        dialog.finished.connect(closed)
        return true
    }
    function showDisclaimer() {
        if (disclaimerOpen) return
        if (whenClosed(WorkspaceDialogs.showWorkspaceDialog(responsibilityDialog, screen, {}),
                       function() { screen.disclaimerOpen = false }))
            disclaimerOpen = true
    }
    function openResourceDialog() {
        if (resourceDialogOpen) return
        if (whenClosed(WorkspaceDialogs.showWorkspaceDialog(resourcesDialog, screen,
                           { training: training, account: training.account, pathTitle: training.pathTitle }),
                       function() { screen.resourceDialogOpen = false }))
            resourceDialogOpen = true
    }

    Component { id: responsibilityDialog; TrainingResponsibilityDialog {} }
    Component { id: resourcesDialog; TrainingResourcesDialog {} }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        WorkspaceText {
            objectName: "training-loading"
            Layout.fillWidth: true
            Layout.margins: 8
            visible: training.loading
            text: "Loading your saved learning progress…"
            font: screen.theme.bodySmall
            color: screen.theme.onSurfaceVariant
            horizontalAlignment: Text.AlignHCenter
        }
        Rectangle {
            objectName: "training-load-error"
            Layout.fillWidth: true
            visible: training.loadError !== ""
            implicitHeight: errorRow.implicitHeight + 16
            color: screen.theme.errorContainer
            RowLayout {
                id: errorRow
                x: 16
                y: 8
                width: parent.width - 32
                WorkspaceText {
                    Layout.fillWidth: true
                    text: training.loadError
                    color: screen.theme.onErrorContainer
                }
                WorkspaceButton {
                    objectName: "training-retry"
                    variant: "outlined"
                    text: "Retry"
                    enabled: !training.loading
                    onClicked: training.retryLoad()
                }
            }
        }

        WorkspacePageTransition {
            id: pageTransition
            Layout.fillWidth: true
            Layout.fillHeight: true
            transitionKey: training.pathId !== "" ? training.pathId : "catalogue"
            reduceMotion: screen.reduceMotion
            offset: 5
            beginOpacity: 0.82

            TrainingCatalogue {
                width: pageTransition.width
                height: pageTransition.height
                visible: training.pathId === ""
                training: training
                reduceMotion: screen.reduceMotion
                onShowDisclaimer: screen.showDisclaimer()
            }
            // Built when a path opens, so the catalogue's first frame does not wait for it.
            Loader {
                id: pathPage
                width: pageTransition.width
                height: pageTransition.height
                active: training.pathId !== ""
                visible: active
                sourceComponent: TrainingLearningPath {
                    id: learningPath
                    // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                    readonly property TrainingScreen outerScreen: screen // qmllint disable unqualified
                    training: learningPath.outerScreen.screenState
                    reduceMotion: learningPath.outerScreen.reduceMotion
                    onShowDisclaimer: learningPath.outerScreen.showDisclaimer()
                    onOpenResources: learningPath.outerScreen.openResourceDialog()
                }
            }
        }
    }

    MessageBar {
        id: noticeBar
        objectName: "trainingMessageBar"
    }
}
