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
    // A button given less room than its words (a narrow panel at large text) breaks them
    // onto a second line instead of running past its edges.
    property bool wrapLabel: false

    readonly property color foreground: {
        if (!enabled) return Qt.rgba(theme.onSurface.r, theme.onSurface.g, theme.onSurface.b, 0.38)
        if (variant === "filled") return theme.onPrimary
        if (variant === "danger") return theme.onError
        if (variant === "text") return textTone
        return theme.onSurface
    }

    // A text button's label: the accent, deepened (lightened in dark) only as far as it takes to
    // read at 4.5:1 on the deepest panel a button sits on under its hover tint, since some
    // accents are too pale as text on the light neutrals.
    readonly property color textTone: {
        const t = theme
        if (variant !== "text") return t.primary
        const o = t.hoverOverlay, base = t.raised
        const under = Qt.rgba(o.r * o.a + base.r * (1 - o.a), o.g * o.a + base.g * (1 - o.a), o.b * o.a + base.b * (1 - o.a), 1)
        const channel = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        const luminance = c => 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
        const ratio = (a, b) => {
            const la = luminance(a), lb = luminance(b)
            return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
        }
        let tone = t.primary
        for (let i = 0; i < 16 && ratio(tone, under) < 4.5; ++i)
            tone = t.dark ? Qt.lighter(tone, 1.05) : Qt.darker(tone, 1.05)
        return tone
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
        id: content
        readonly property real iconRoom: control.iconName !== "" ? 18 + row.spacing : 0
        implicitWidth: iconRoom + label.implicitWidth
        implicitHeight: Math.max(control.iconName !== "" ? 18 : 0, label.implicitHeight)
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
                id: label
                width: control.wrapLabel ? Math.max(0, Math.min(implicitWidth, control.availableWidth - content.iconRoom))
                                         : implicitWidth
                textFormat: Text.PlainText
                text: control.text
                font: control.font
                color: control.foreground
                wrapMode: control.wrapLabel ? Text.WordWrap : Text.NoWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: lineCount > 1 ? Text.AlignHCenter : Text.AlignLeft
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    background: Rectangle {
        implicitHeight: control.implicitHeight
        radius: 6
        color: {
            const t = control.theme
            if (control.variant === "filled" || control.variant === "danger") {
                if (!control.enabled) return Qt.rgba(t.onSurface.r, t.onSurface.g, t.onSurface.b, 0.12)
                const fill = control.variant === "filled" ? t.primary : t.error
                // Hover and press move the fill away from its label (darker under a light label,
                // lighter under a dark one), so the label never loses contrast to the state.
                const step = control.down ? 1.12 : control.hovered ? 1.06 : 1
                if (step === 1) return fill
                return t.dark ? Qt.lighter(fill, step) : Qt.darker(fill, step)
            }
            if (control.down) return t.pressedOverlay
            return control.hovered ? t.hoverOverlay : "transparent"
        }
        border.width: control.visualFocus ? 2 : (control.variant === "outlined" ? 1 : 0)
        border.color: control.visualFocus ? (control.variant === "filled" ? control.theme.onSurface : control.theme.primary)
                                          : control.theme.outlineVariant
    }
}
