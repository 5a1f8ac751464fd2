import QtQuick
import QtQuick.Controls.Basic
import Brelt

// The workspace's buttons: "filled" (primary), "outlined", "text" and "danger".
Button {
    id: control
    property ThemeData theme: Theme
    property string variant: "filled"
    property string iconName: ""
    property bool fullWidth: false

    readonly property color foreground: {
        if (!enabled) return Qt.rgba(theme.onSurface.r, theme.onSurface.g, theme.onSurface.b, 0.38)
        if (variant === "filled") return theme.onPrimary
        if (variant === "danger") return theme.onError
        if (variant === "text") return theme.primary
        return theme.onSurface
    }

    hoverEnabled: true
    implicitHeight: variant === "text" ? Math.max(36, contentItem.implicitHeight + 12) : Math.max(theme.controlHeight, contentItem.implicitHeight + 24)
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    leftPadding: variant === "text" ? 10 : 16
    rightPadding: leftPadding
    topPadding: 0
    bottomPadding: 0
    font: theme.labelLarge

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            WorkspaceIcon {
                visible: control.iconName !== ""
                name: control.iconName
                color: control.foreground
                width: 18; height: 18
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: control.text
                font: control.font
                color: control.foreground
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    background: Rectangle {
        implicitHeight: control.implicitHeight
        radius: 6
        color: {
            const t = control.theme
            if (control.variant === "filled") {
                if (!control.enabled) return Qt.rgba(t.onSurface.r, t.onSurface.g, t.onSurface.b, 0.12)
                return control.down ? Qt.darker(t.primary, 1.12) : control.hovered ? Qt.lighter(t.primary, 1.06) : t.primary
            }
            if (control.variant === "danger") {
                if (!control.enabled) return Qt.rgba(t.onSurface.r, t.onSurface.g, t.onSurface.b, 0.12)
                return control.down ? Qt.darker(t.error, 1.12) : control.hovered ? Qt.lighter(t.error, 1.06) : t.error
            }
            if (control.down) return t.pressedOverlay
            return control.hovered ? t.hoverOverlay : "transparent"
        }
        border.width: control.visualFocus ? 2 : (control.variant === "outlined" ? 1 : 0)
        border.color: control.visualFocus ? (control.variant === "filled" ? control.theme.onSurface : control.theme.primary)
                                          : control.theme.outlineVariant
    }
}
