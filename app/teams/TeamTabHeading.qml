import QtQuick
import Brelt

// A tab's heading: title (28) and subtitle, with the actions (declared inside) in a
// wrapping group beside them, or below them under 670 text-scaled units of width.
Item {
    id: heading
    property ThemeData theme: Theme
    property string title: ""
    property string subtitle: ""
    default property alias actions: actionFlow.data
    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1
    readonly property bool hasActions: actionFlow.children.length > 0
    readonly property bool stacked: TeamTabKit.headingStacks(width, textScale, hasActions)

    implicitHeight: (stacked ? titleBlock.height + 12 + actionFlow.height
                             : Math.max(titleBlock.height, actionFlow.height)) + 20
    height: implicitHeight

    Column {
        id: titleBlock
        width: heading.stacked || !heading.hasActions ? heading.width : heading.width - actionFlow.width - 16
        spacing: 5
        TeamTitle { objectName: "team-tab-title"; width: parent.width; text: heading.title; size: 28 }
        Text {
            width: parent.width
            visible: heading.subtitle !== ""
            textFormat: Text.PlainText
            text: heading.subtitle
            wrapMode: Text.Wrap
            lineHeight: 1.4
            color: heading.theme.onSurfaceVariant
            font.family: heading.theme.bodyMedium.family
            font.pixelSize: Math.round(14 * Theme.textScale)
        }
    }
    Flow {
        id: actionFlow
        objectName: "team-tab-actions"
        x: heading.stacked ? 0 : Math.floor(heading.width - width - 1)
        y: heading.stacked ? titleBlock.height + 12 : 0
        // The actions' own widths: the flow's implicit width follows the width it was last
        // given, so once wrapped it would stay wrapped.
        readonly property real wanted: {
            let total = 0
            let shown = 0
            for (let i = 0; i < children.length; ++i) {
                if (!children[i].visible) continue
                total += children[i].implicitWidth
                ++shown
            }
            return total + Math.max(0, shown - 1) * spacing
        }
        width: heading.stacked ? heading.width : Math.min(wanted, heading.width * 0.6)
        spacing: 12
    }
}
