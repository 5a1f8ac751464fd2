import QtQuick
import QtQuick.Controls.Basic
import Brelt

// The stages of a reply: done ones ticked, the current one spinning, later ones empty and
// muted. Laid out at its natural width and scaled down to fit a narrower place.
Item {
    id: progress
    objectName: "assistant-progress"
    property var stages: []
    property int current: 0
    property bool reduceMotion: false
    implicitHeight: row.implicitHeight
    implicitWidth: 620
    height: row.implicitHeight * row.scale

    Row {
        id: row
        spacing: 0
        scale: Math.min(1, progress.width / Math.max(1, implicitWidth))
        transformOrigin: Item.TopLeft

        Repeater {
            model: progress.stages
            Row {
                id: stage
                // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                readonly property AssistantProgress outerProgress: progress // qmllint disable unqualified
                required property int index
                required property string modelData
                readonly property bool done: index < stage.outerProgress.current || stage.outerProgress.current >= stage.outerProgress.stages.length
                readonly property bool running: !done && index === stage.outerProgress.current
                spacing: 8
                objectName: "assistant-stage-" + index

                Rectangle {
                    visible: stage.index > 0
                    width: 42
                    height: 2
                    anchors.verticalCenter: parent.verticalCenter
                    color: stage.index <= stage.outerProgress.current ? Theme.primary : Theme.outlineVariant
                }
                Rectangle {
                    width: 22
                    height: 22
                    radius: 11
                    anchors.verticalCenter: parent.verticalCenter
                    color: stage.done || stage.running ? Theme.primary : "transparent"
                    border.width: stage.done || stage.running ? 0 : 1.5
                    border.color: Theme.outline
                    Behavior on color {
                        ColorAnimation { duration: WorkspaceMotion.duration(220, Theme.disableAnimations, stage.outerProgress.reduceMotion) }
                    }
                    WorkspaceIcon {
                        anchors.centerIn: parent
                        width: 14
                        height: 14
                        visible: stage.done
                        name: "check"
                        color: Theme.onPrimary
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        visible: stage.running
                        running: stage.running && stage.outerProgress.visible
                        palette.dark: Theme.onPrimary
                    }
                }
                WorkspaceText {
                    objectName: "assistant-stage-label-" + stage.index
                    anchors.verticalCenter: parent.verticalCenter
                    text: stage.modelData
                    font: Theme.labelMedium
                    color: stage.done || stage.running ? Theme.onSurface : Theme.onSurfaceVariant
                    opacity: stage.done || stage.running ? 1 : 0.7
                }
                Item { width: 6; height: 1 }
            }
        }
    }
}
