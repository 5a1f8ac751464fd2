import QtQuick
import QtQuick.Controls.Basic
import Brelt

// A vertical scrolling area whose mouse-wheel steps glide for 160 ms; quick steps in the
// same direction add up to one target. With reduced motion each step jumps.
Flickable {
    id: flick
    property bool reduceMotion: false
    property real wheelStep: 100

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick
    ScrollBar.vertical: ScrollBar { policy: flick.contentHeight > flick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

    function wheelBy(delta) {
        const lowest = flick.originY
        const highest = flick.originY + Math.max(0, flick.contentHeight - flick.height)
        // A plain object: the linter reads the returned map as a type without these keys.
        const step = Object.assign({}, controller.wheel(flick.contentY, delta, lowest, highest, glide.running,
                                      WorkspaceMotion.disabled(Theme.disableAnimations, flick.reduceMotion)))
        if (step.animate) {
            glide.stop()
            glide.serial = step.serial
            glide.from = flick.contentY
            glide.to = step.target
            glide.start()
        } else {
            glide.stop()
            flick.contentY = step.target
        }
    }

    SmoothScrollController { id: controller }

    NumberAnimation {
        id: glide
        property int serial: 0
        target: flick
        property: "contentY"
        duration: controller.duration
        easing.type: Easing.OutCubic
        onStopped: controller.glideEnded(serial)
    }

    onMovementStarted: glide.stop()

    WheelHandler {
        target: null
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: (event) => {
            const delta = event.pixelDelta.y !== 0 ? -event.pixelDelta.y : -event.angleDelta.y / 120 * flick.wheelStep
            flick.wheelBy(delta)
            event.accepted = true
        }
    }
}
