import QtQuick
import QtQuick.Controls.Basic
import Brelt

// A filled text field with an outlined border that turns primary while focused.
TextField {
    id: control
    property ThemeData theme: Theme
    property Item trailing: null

    font: theme.bodyMedium
    color: theme.onSurface
    placeholderTextColor: theme.onSurfaceVariant
    selectionColor: Qt.rgba(theme.primary.r, theme.primary.g, theme.primary.b, 0.35)
    selectedTextColor: theme.onSurface
    leftPadding: 13
    // A hidden trailing button (a clear button while the field is empty) takes no room.
    rightPadding: 13 + (trailing && trailing.visible ? trailing.width + 4 : 0)
    topPadding: 14
    bottomPadding: 14
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true

    background: Rectangle {
        implicitHeight: 48
        radius: 6
        color: control.theme.surface
        border.width: control.activeFocus ? 2 : 1
        border.color: control.activeFocus ? control.theme.primary : control.theme.outlineVariant
    }
}
