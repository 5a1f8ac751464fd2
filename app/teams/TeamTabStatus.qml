import QtQuick
import Brelt

// A status chip: the word's tone (neutral in a dark theme or with high contrast), as a tag,
// or with `dot` as a pill led by a dot.
Rectangle {
    id: chip
    property ThemeData theme: Theme
    property string word: ""
    property bool dot: false
    property bool highContrast: false
    readonly property var colours: TeamTabKit.statusColours(word, theme.dark, highContrast || theme.highContrast, theme.error,
                                                            theme.errorContainer, theme.onSurface, theme.surfaceContainerHighest)

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 12
    width: implicitWidth
    height: implicitHeight
    radius: dot ? 20 : 4
    color: colours.background

    Row {
        id: row
        x: 10
        y: 6
        spacing: 6
        Rectangle {
            visible: chip.dot
            width: 9; height: 9; radius: 4.5
            anchors.verticalCenter: parent.verticalCenter
            color: chip.colours.foreground
        }
        Text {
            objectName: "team-status-text"
            textFormat: Text.PlainText
            text: chip.word
            color: chip.colours.foreground
            font.family: chip.theme.labelMedium.family
            font.pointSize: 12.5 * 0.75 * Theme.textScale
            lineHeight: 1.1
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
