import QtQuick
import Brelt

// Gives the window that holds it the theme's palette, so pop-ups, menus and tooltips, which
// live in the window's overlay rather than under any view, draw stock text in theme colours.
Item {
    id: keeper
    readonly property var target: Window.window

    function apply() {
        const w = keeper.target
        if (!w) return
        const p = w.palette
        p.window = Theme.surface
        p.windowText = Theme.onSurface
        p.base = Theme.surface
        p.text = Theme.onSurface
        p.button = Theme.surfaceContainerLow
        p.buttonText = Theme.onSurface
        p.highlight = Theme.primary
        p.highlightedText = Theme.onPrimary
        p.brightText = Theme.onPrimary
        p.toolTipBase = Theme.inverseSurface
        p.toolTipText = Theme.onInverseSurface
        p.dark = Theme.primary
        p.mid = Theme.outline
        p.light = Theme.surfaceContainerHigh
        p.midlight = Theme.outlineVariant
        p.placeholderText = Theme.onSurfaceVariant
    }
    onTargetChanged: apply()
    Component.onCompleted: apply()
    Connections {
        target: Theme
        function onChanged() { keeper.apply() }
    }
}
