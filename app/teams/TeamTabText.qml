import QtQuick
import QtQuick.Controls.Basic
import Brelt

// A table text cell: muted (or the main colour when `primary`), cut after `lines` lines;
// pointing at it shows the whole text.
Text {
    id: cell
    property ThemeData theme: Theme
    property int lines: 1
    property bool primary: false
    textFormat: Text.PlainText
    color: primary ? theme.onSurface : theme.onSurfaceVariant
    font.family: theme.bodyMedium.family
    font.pixelSize: Math.round(14 * Theme.textScale)
    lineHeight: 1.35
    maximumLineCount: lines
    wrapMode: lines > 1 ? Text.Wrap : Text.NoWrap
    elide: Text.ElideRight

    HoverHandler { id: hover }
    // Built only while it may show: a table builds many cells per row as it scrolls.
    Loader {
        anchors.fill: parent
        active: hover.hovered && cell.truncated
        sourceComponent: WorkspaceToolTip {
            visible: true
            text: cell.text // qmllint disable unqualified
            delay: 500
        }
    }
}
