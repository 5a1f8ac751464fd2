import QtQuick
import Brelt

// A side panel that opens (280 ms) and closes (180 ms) by animating its width from its
// left edge. While closed or closing its content takes no input and no focus.
Item {
    id: root
    property bool open: true
    property real panelWidth: 300
    property bool reduceMotion: false
    property real progress: open ? 1 : 0
    readonly property bool motionOff: WorkspaceMotion.disabled(Theme.disableAnimations, reduceMotion)
    default property alias content: inner.data

    implicitWidth: panelWidth * progress
    width: implicitWidth
    clip: true

    Item {
        id: inner
        width: root.panelWidth
        height: root.height
        opacity: root.progress
        visible: root.progress > 0
        enabled: root.open
        Accessible.ignored: !root.open
    }

    NumberAnimation {
        id: slide
        target: root
        property: "progress"
    }

    Component.onCompleted: progress = open ? 1 : 0
    onOpenChanged: {
        slide.stop()
        if (motionOff) {
            progress = open ? 1 : 0
            return
        }
        slide.to = open ? 1 : 0
        slide.duration = open ? 280 : 180
        slide.easing.type = open ? Easing.OutCubic : Easing.InOutCubic
        slide.start()
    }
    onMotionOffChanged: if (motionOff) { slide.stop(); progress = open ? 1 : 0 }
}
