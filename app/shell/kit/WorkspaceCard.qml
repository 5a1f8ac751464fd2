import QtQuick
import Brelt

// A flat card: the surface colour, a thin outline and small corners.
Rectangle {
    property ThemeData theme: Theme
    color: theme.surface
    radius: theme.cardRadius
    border.width: 1
    border.color: theme.outlineVariant
}
