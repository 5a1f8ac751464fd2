import QtQuick
import Brelt

// The Teams page's heading text: semibold, tight letter spacing, at `size` (26 by default)
// enlarged by the theme's text scale.
Text {
    id: title
    property ThemeData theme: Theme
    property real size: 26
    textFormat: Text.PlainText
    color: theme.onSurface
    font.family: theme.headlineSmall.family
    font.pixelSize: Math.round(size * theme.textScale)
    font.weight: 600
    font.letterSpacing: -0.45
    lineHeight: 1.12
    wrapMode: Text.Wrap
}
