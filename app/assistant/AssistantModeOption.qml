import QtQuick
import Brelt

// One half of the Assistant page's connection switch.
Rectangle {
    id: option
    property string label: ""
    property bool selected: false
    signal chosen()
    radius: 6
    color: selected ? Theme.primaryContainer : (hover.hovered && enabled ? Theme.surfaceContainerHigh : "transparent")
    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.checked: selected

    WorkspaceText {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 8)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        text: option.label
        font.family: Theme.labelLarge.family
        font.pixelSize: Math.round(11 * Theme.textScale)
        font.bold: option.selected
        color: !option.enabled ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.38)
                               : (option.selected ? Theme.onPrimaryContainer : Theme.onSurface)
    }
    HoverHandler { id: hover }
    TapHandler {
        enabled: option.enabled
        onTapped: option.chosen()
    }
}
