import QtQuick
import Brelt

// A rounded surface that answers pointer and keyboard with its own tint and border only:
// a light accent tint while hovered or focused, a stronger one while pressed, and an accent
// border while focused. Activating it by pointer or keyboard runs `tapped`.
Rectangle {
    id: surface
    property ThemeData theme: Theme
    property string tapKey: ""
    property bool reduceMotion: false
    property bool hovered: false
    property bool focused: false
    property bool pressed: false
    property string accessibleName: ""
    default property alias content: holder.data
    readonly property int motion: WorkspaceMotion.duration(180, theme.disableAnimations, reduceMotion)
    readonly property color accent: theme.primary
    signal tapped()

    radius: 7
    color: {
        const alpha = pressed ? 0.065 : (hovered || focused ? 0.035 : 0)
        return Qt.tint(theme.surface, Qt.rgba(accent.r, accent.g, accent.b, alpha))
    }
    border.width: 1
    border.color: focused ? accent
                          : (hovered ? Qt.tint(theme.outlineVariant, Qt.rgba(accent.r, accent.g, accent.b, 0.24))
                                     : theme.outlineVariant)
    Behavior on color { ColorAnimation { duration: surface.motion; easing.type: Easing.OutCubic } }
    Behavior on border.color { ColorAnimation { duration: surface.motion; easing.type: Easing.OutCubic } }

    Item {
        id: holder
        anchors.fill: parent
    }

    Item {
        id: tapTarget
        objectName: surface.tapKey
        anchors.fill: parent
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: surface.accessibleName
        Accessible.onPressAction: surface.tapped()
        onActiveFocusChanged: if (surface.focused !== activeFocus) surface.focused = activeFocus
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true
                surface.tapped()
            }
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
            onHoveredChanged: if (surface.hovered !== hovered) surface.hovered = hovered
        }
        TapHandler {
            onPressedChanged: if (surface.pressed !== pressed) surface.pressed = pressed
            onTapped: surface.tapped()
        }
    }
}
