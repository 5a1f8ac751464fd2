import QtQuick
import Brelt

// The canvas under a page. Plain, it paints the page background and leaves the theme as it
// is. Full-bleed, it paints the same canvas and hands its child a theme in which the page
// background, the surface and the least raised container are that canvas, so cards sit flush
// on it; the low container keeps a faint tint so that quiet fills still read against it.
//
// Children read the adjusted colours from the surface's own properties (pageBackground,
// surfaceColor, surfaceContainerLowest, surfaceContainerLow); stock controls get them through
// the palette, which Qt Quick passes down the item tree.
Item {
    id: surface

    property bool fullBleed: false
    // The one item drawn on the canvas; it fills the canvas. Declaring an item inside the
    // surface makes it the child.
    default property Item child

    // Every page lies on the one canvas colour; a full-bleed page only lays its cards flush.
    readonly property color pageBackground: Theme.canvas
    readonly property color surfaceColor: fullBleed ? pageBackground : Theme.surface
    readonly property color surfaceContainerLowest: fullBleed ? pageBackground : Theme.surfaceContainerLowest
    readonly property color surfaceContainerLow: !fullBleed ? Theme.surfaceContainerLow
        : Theme.dark ? Theme.surfaceContainerLow
        : Qt.tint(Theme.canvas, Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.025))

    palette.window: surfaceColor
    palette.base: surfaceColor
    palette.button: surfaceContainerLow

    Rectangle {
        objectName: "pageSurfaceBackground"
        anchors.fill: parent
        color: surface.pageBackground
    }

    onChildChanged: place()
    Component.onCompleted: place()
    function place() {
        if (!child) return
        child.parent = surface
        child.anchors.fill = surface
    }
}
