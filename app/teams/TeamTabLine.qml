import QtQuick
import Brelt

// A one-pixel divider.
Rectangle {
    property ThemeData theme: Theme
    implicitWidth: 100
    height: 1
    color: theme.outlineVariant
}
