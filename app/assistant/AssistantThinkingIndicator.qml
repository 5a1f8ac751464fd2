import QtQuick
import Brelt

// Three dots that rise and brighten in turn while the assistant has no stages to show.
Row {
    id: indicator
    objectName: "assistant-thinking"
    property real t: 0
    spacing: 4
    height: 14

    NumberAnimation {
        target: indicator
        property: "t"
        from: 0
        to: 1
        duration: 900
        loops: Animation.Infinite
        running: indicator.visible
    }

    Repeater {
        model: 3
        Rectangle {
            id: dot
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property AssistantThinkingIndicator outerIndicator: indicator // qmllint disable unqualified
            required property int index
            readonly property real w: Math.max(0, Math.sin(2 * Math.PI * (dot.outerIndicator.t - 0.16 * index)))
            width: 6
            height: 6
            radius: 3
            y: 4 - 1.5 * w
            color: Theme.primary
            opacity: 0.35 + 0.65 * w
        }
    }
}
