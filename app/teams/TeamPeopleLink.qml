import QtQuick
import QtQuick.Controls.Basic
import Brelt

// An underlined accent text button, left-aligned, without extra tap area.
AbstractButton {
    id: link
    padding: 0
    topPadding: 3
    bottomPadding: 3
    hoverEnabled: true
    Accessible.role: Accessible.Link
    Accessible.name: text
    contentItem: Text {
        text: link.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.primary
        font.pixelSize: 14 * Theme.textScale
        font.underline: true
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
