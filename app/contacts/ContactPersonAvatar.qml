import QtQuick
import Brelt

// A person's square: no initials and no photo, only the outline of a person.
Rectangle {
    id: root
    property ThemeData theme: Theme
    property real size: 38
    width: size
    height: size
    radius: size >= 50 ? 9 : 7
    color: theme.surfaceContainerLow
    WorkspaceIcon {
        anchors.centerIn: parent
        name: "person"
        color: root.theme.onSurfaceVariant
        width: 0.62 * root.size
        height: 0.62 * root.size
    }
}
