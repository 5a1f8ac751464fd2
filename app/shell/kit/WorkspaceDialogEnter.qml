import QtQuick
import Brelt

// The kit's dialog motion on opening: a short fade with a slight scale. Every pop-up the
// window shows over the workspace opens with it.
Transition {
    id: motion
    property int duration: WorkspaceMotion.duration(260, Theme.disableAnimations)
    NumberAnimation { property: "opacity"; from: 0; to: 1; duration: motion.duration; easing.type: Easing.OutCubic }
    NumberAnimation { property: "scale"; from: 0.985; to: 1; duration: motion.duration; easing.type: Easing.OutCubic }
}
