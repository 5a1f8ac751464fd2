import QtQuick
import Brelt

// A short entrance (a small upward slide with a fade) that replays whenever
// `transitionKey` changes. The first appearance is not animated.
Item {
    id: root
    property var transitionKey
    property bool reduceMotion: false
    property real offset: 5
    property real beginOpacity: 0.82
    property int duration: 260
    property real progress: 1
    readonly property bool motionOff: WorkspaceMotion.disabled(Theme.disableAnimations, reduceMotion)
    default property alias content: holder.data

    clip: true

    Item {
        id: holder
        width: root.width
        height: root.height
        y: root.offset * (1 - root.progress)
        opacity: root.beginOpacity + (1 - root.beginOpacity) * root.progress
    }

    NumberAnimation {
        id: entrance
        target: root
        property: "progress"
        from: 0
        to: 1
        duration: root.duration
        easing.type: Easing.OutCubic
    }

    // The key given at creation is not a change: the first appearance is not animated.
    property bool ready: false
    // The key the entrance last played for. A var announces a change each time its binding
    // runs again, even to the same key, so every refresh that re-read the key would replay
    // the entrance without this.
    property var shownKey
    Component.onCompleted: {
        shownKey = transitionKey
        ready = true
    }

    onTransitionKeyChanged: {
        if (!ready || transitionKey === shownKey) return
        shownKey = transitionKey
        if (motionOff) {
            entrance.stop()
            progress = 1
        } else {
            entrance.restart()
        }
    }
    onMotionOffChanged: if (motionOff) { entrance.stop(); progress = 1 }
}
