import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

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
