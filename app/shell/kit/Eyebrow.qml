import QtQuick
import Brelt

// A caption above a group of fields; its letter case is kept as given.
Text {
    textFormat: Text.PlainText
    property ThemeData theme: Theme
    color: theme.onSurfaceVariant
    font.family: theme.labelSmall.family
    font.pixelSize: theme.caption.pixelSize
    font.weight: 500
    font.letterSpacing: 1.1
}
