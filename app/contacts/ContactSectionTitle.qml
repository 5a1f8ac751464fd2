import QtQuick
import Brelt

// The heading of a section of a contact's profile or aside.
Text {
    property ThemeData theme: Theme
    textFormat: Text.PlainText
    color: theme.onSurface
    font.family: theme.titleSmall.family
    font.pointSize: 13 * Theme.textScale
    font.weight: Font.Bold
}
