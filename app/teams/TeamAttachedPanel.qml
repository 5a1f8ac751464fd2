import QtQuick
import Brelt

// The wide layout's side panel: it opens to `panelWidth` while `child` is given and closes
// to nothing when it is none, over 180 ms (at once with reduced motion). While it moves the
// content keeps its full width and is clipped, so it slides. A closing panel keeps showing the
// last inspector until the animation ends, and that content takes no pointer, focus or
// assistive technology.
Item {
    id: panel
    objectName: "team-attached-panel"
    property real panelWidth: 416
    property bool reduceMotion: false
    property Component child: null
    property Component shownChild: child

    readonly property bool open: child !== null

    implicitWidth: open ? panelWidth : 0
    width: implicitWidth
    clip: true

    Behavior on width {
        enabled: !panel.reduceMotion && !Theme.disableAnimations
        NumberAnimation {
            id: slide
            duration: 180
            easing.type: Easing.OutCubic
            onRunningChanged: if (!running && panel.child === null) panel.shownChild = null
        }
    }
    onChildChanged: {
        if (child !== null) shownChild = child
        else if (!slide.running && width === 0) shownChild = null
    }
    onWidthChanged: if (width === 0 && child === null && !slide.running) shownChild = null

    Loader {
        id: content
        objectName: "team-attached-panel-content"
        x: 0
        width: panel.panelWidth
        height: panel.height
        sourceComponent: panel.shownChild
        enabled: panel.open
        focus: panel.open
        Accessible.ignored: !panel.open
    }
}
