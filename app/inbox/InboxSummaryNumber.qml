import QtQuick
import QtQuick.Layouts
import Brelt

// A large number with its caption.
ColumnLayout {
    id: number
    property string value: ""
    property string label: ""
    spacing: 2
    WorkspaceLabel {
        text: number.value
        color: Theme.onSurface
        font.family: Theme.titleMedium.family
        font.pixelSize: Math.round(22 * Theme.textScale)
        font.weight: Font.DemiBold
    }
    WorkspaceLabel { text: number.label; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
}
