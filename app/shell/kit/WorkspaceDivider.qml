import QtQuick
import Brelt

// A one-pixel divider.
Rectangle {
    property ThemeData theme: Theme
    implicitHeight: 1
    implicitWidth: 1
    color: Qt.rgba(theme.outlineVariant.r, theme.outlineVariant.g, theme.outlineVariant.b, 0.72)
}
