import QtQuick
import Brelt

// A tab's filter bar: the search field and the drop-downs (`filters`). In one row when wide
// enough (420 text-scaled units with one drop-down, else 740), the drop-downs at
// `widths[i]` × text scale; otherwise the search on its own line and the drop-downs below,
// side by side from 370 units, else one under the other.
Item {
    id: bar
    property Item search: null
    property list<Item> filters
    property var widths: [192, 164]
    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1
    readonly property string layout: TeamTabKit.filterLayout(width, textScale, filters.length)

    implicitHeight: place(false)
    height: implicitHeight

    onSearchChanged: if (search) search.parent = bar
    onFiltersChanged: { for (let i = 0; i < filters.length; ++i) filters[i].parent = bar }
    onWidthChanged: place(true)
    onLayoutChanged: place(true)
    Component.onCompleted: {
        if (search) search.parent = bar
        for (let i = 0; i < filters.length; ++i) filters[i].parent = bar
        place(true)
    }

    // Places the parts (when `apply`) and gives the bar's height.
    function place(apply) {
        const searchHeight = search ? search.implicitHeight : 0
        const n = filters.length
        if (layout === "row") {
            let used = 0
            for (let i = 0; i < n; ++i) used += widths[i] * textScale + 12
            if (apply) {
                if (search) { search.x = 0; search.y = 0; search.width = Math.max(0, width - used) }
                let x = width - used
                for (let i = 0; i < n; ++i) {
                    const f = filters[i]
                    f.x = x + 12; f.y = 0; f.width = widths[i] * textScale
                    x += widths[i] * textScale + 12
                }
            }
            let h = searchHeight
            for (let i = 0; i < n; ++i) h = Math.max(h, filters[i].implicitHeight)
            return h
        }
        if (apply && search) { search.x = 0; search.y = 0; search.width = width }
        let y = searchHeight + (n > 0 ? 8 : 0)
        if (layout === "stacked") {
            const w = n > 0 ? (width - 12 * (n - 1)) / n : 0
            let h = 0
            for (let i = 0; i < n; ++i) {
                if (apply) { filters[i].x = i * (w + 12); filters[i].y = y; filters[i].width = w }
                h = Math.max(h, filters[i].implicitHeight)
            }
            return y + h
        }
        for (let i = 0; i < n; ++i) {
            if (apply) { filters[i].x = 0; filters[i].y = y; filters[i].width = width }
            y += filters[i].implicitHeight + 8
        }
        return n > 0 ? y - 8 : searchHeight
    }
}
