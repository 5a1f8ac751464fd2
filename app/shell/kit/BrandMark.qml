import QtQuick
import Brelt

// The brand lock-up: the mark and the product name.
Row {
    id: root
    property ThemeData theme: Theme
    property color color: theme.primary

    spacing: 10
    VimraNavigationMark { size: 34; color: root.color; anchors.verticalCenter: parent.verticalCenter }
    Text {
        textFormat: Text.PlainText
        anchors.verticalCenter: parent.verticalCenter
        text: "Brelt"
        color: root.color
        font.family: root.theme.headlineSmall.family
        font.pixelSize: root.theme.headlineLarge.pixelSize
        font.weight: 400
        font.letterSpacing: -0.5
        elide: Text.ElideRight
        width: Math.min(implicitWidth, Math.max(0, (root.parent ? root.parent.width : implicitWidth) - 44))
    }
}
