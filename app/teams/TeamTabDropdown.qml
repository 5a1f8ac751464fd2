import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// A tab's filter drop-down. It shows `value` when it is one of `options`, else the first
// option (without reporting it); choosing an option reports it through `chosen`.
// `labels` maps an option to the text shown for it.
ComboBox {
    id: box
    property ThemeData theme: Theme
    property string dropdownId: ""
    property string value: ""
    property var options: []
    property var labels: ({})
    signal chosen(string option)

    function labelOf(option) { return box.labels && box.labels[option] !== undefined ? box.labels[option] : option }

    objectName: "team-dropdown-" + dropdownId
    model: options.map(o => labelOf(o))
    currentIndex: TeamTabKit.dropdownIndex(value, options)
    implicitHeight: 42
    font: theme.bodyMedium
    // The arrows follow the theme (the style draws them in its fixed dark grey).
    palette.dark: theme.onSurfaceVariant
    Accessible.name: displayText
    onActivated: (index) => {
        if (index >= 0 && index < options.length) box.chosen(options[index])
        // A value kept from outside stays shown until the owner changes it.
        currentIndex = Qt.binding(function() { return TeamTabKit.dropdownIndex(box.value, box.options) })
    }
    // Options may be names from records: shown plain.
    delegate: ItemDelegate {
        id: option
        required property int index
        required property string modelData
        width: box.width // qmllint disable unqualified
        highlighted: box.highlightedIndex === index // qmllint disable unqualified
        contentItem: Text {
            textFormat: Text.PlainText
            text: option.modelData
            color: box.theme.onSurface // qmllint disable unqualified
            font: box.font // qmllint disable unqualified
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }
    background: Rectangle {
        radius: 6
        color: box.theme.surfaceContainerLow
        border.width: box.activeFocus ? 2 : 1
        border.color: box.activeFocus ? box.theme.primary : box.theme.outlineVariant
    }
    contentItem: Text {
        leftPadding: 12
        // The box's own right padding already keeps the arrows clear.
        rightPadding: 4
        textFormat: Text.PlainText
        text: box.displayText
        color: box.theme.onSurface
        font: box.font
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
