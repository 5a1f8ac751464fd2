import QtQuick
import Brelt

// Text in the theme's text colour and body style.
Text {
    textFormat: Text.PlainText
    property ThemeData theme: Theme
    color: theme.onSurface
    font: theme.bodyMedium
    wrapMode: Text.Wrap
}
