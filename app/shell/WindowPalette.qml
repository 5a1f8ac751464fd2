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
        // Highlighted rows of the toolkit's lists (drop-downs, menus, the file chooser) fill
        // with `light` and write in `highlightedText` or `windowText`, and selected text uses
        // `highlight` and `highlightedText`: every pair reads together in both themes.
        p.highlight = Theme.primaryContainer
        p.highlightedText = Theme.onPrimaryContainer
        p.brightText = Theme.onPrimary
        p.toolTipBase = Theme.inverseSurface
        p.toolTipText = Theme.onInverseSurface
        p.dark = Theme.primary
        p.mid = Theme.outline
        p.light = Theme.primaryContainer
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
