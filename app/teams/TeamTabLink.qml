import QtQuick
import QtQuick.Controls.Basic
import Brelt

// An underlined accent text button without extra tap area.
AbstractButton {
    id: link
    property ThemeData theme: Theme
    topPadding: 3
    bottomPadding: 3
    leftPadding: 0
    rightPadding: 0
    hoverEnabled: true
    Accessible.role: Accessible.Link
    Accessible.name: text
    contentItem: Text {
        textFormat: Text.PlainText
        text: link.text
        color: link.enabled ? link.theme.primary : link.theme.onSurfaceVariant
        font.family: link.theme.bodyMedium.family
        font.pixelSize: Math.round(14 * Theme.textScale)
        font.underline: true
        lineHeight: 1.4
        elide: Text.ElideRight
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
