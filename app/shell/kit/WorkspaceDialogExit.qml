import QtQuick
import Brelt

// The kit's dialog motion on closing: the opening motion run backwards.
Transition {
    id: motion
    property int duration: WorkspaceMotion.duration(260, Theme.disableAnimations)
    NumberAnimation { property: "opacity"; from: 1; to: 0; duration: motion.duration; easing.type: Easing.OutCubic }
    NumberAnimation { property: "scale"; from: 1; to: 0.985; duration: motion.duration; easing.type: Easing.OutCubic }
}
