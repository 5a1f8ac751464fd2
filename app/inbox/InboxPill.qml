import QtQuick
import Brelt

// A small rounded label; highlighted in the accent colours.
Rectangle {
    id: pill
    property string label: ""
    property bool highlighted: false
    implicitWidth: text.implicitWidth + 16
    implicitHeight: text.implicitHeight + 6
    radius: height / 2
    color: highlighted ? Qt.rgba(Theme.primaryContainer.r, Theme.primaryContainer.g, Theme.primaryContainer.b, 0.4)
                       : Theme.surfaceContainerLow
    WorkspaceLabel {
        id: text
        anchors.centerIn: parent
        text: pill.label
        color: pill.highlighted ? Theme.primary : Theme.onSurfaceVariant
        font.family: Theme.labelMedium.family
        font.pixelSize: Math.round(11.5 * Theme.textScale)
        font.weight: Font.Medium
    }
}
