import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// A drop-down in the workspace's colours, light or dark alike: the field, its list and the
// highlighted choice follow the theme, where the toolkit's own stays light. Choices are shown
// as plain text.
ComboBox {
    id: control
    property ThemeData theme: Theme
    readonly property color textColor: enabled ? theme.onSurface
                                               : Qt.rgba(theme.onSurface.r, theme.onSurface.g, theme.onSurface.b, 0.38)

    font: theme.bodyMedium
    hoverEnabled: true
    palette.text: theme.onSurface
    palette.buttonText: theme.onSurface
    palette.base: theme.surface
    palette.window: theme.surfaceContainerHigh
    palette.highlight: theme.primary
    palette.highlightedText: theme.onSurface

    background: Rectangle {
        implicitWidth: 140
        implicitHeight: 40
        radius: 6
        color: control.down ? control.theme.surfaceContainerHigh : control.theme.surface
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? control.theme.primary : control.theme.outlineVariant
    }
    contentItem: Text {
        leftPadding: 12
        rightPadding: 4
        textFormat: Text.PlainText
        text: control.displayText
        color: control.textColor
        font: control.font
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    indicator: WorkspaceIcon {
        x: control.width - width - 10
        y: (control.height - height) / 2
        width: 18
        height: 18
        name: "expand_more"
        color: control.enabled ? control.theme.onSurfaceVariant : control.textColor
    }
    rightPadding: 34

    delegate: ItemDelegate {
        id: option
        required property int index
        objectName: control.objectName + "-option-" + index // qmllint disable unqualified
        width: ListView.view.width
        implicitHeight: 38
        highlighted: control.highlightedIndex === index // qmllint disable unqualified
        hoverEnabled: control.hoverEnabled // qmllint disable unqualified
        contentItem: Text {
            leftPadding: 4
            textFormat: Text.PlainText
            text: control.textAt(option.index) // qmllint disable unqualified
            color: control.theme.onSurface // qmllint disable unqualified
            font.family: control.font.family // qmllint disable unqualified
            font.pointSize: control.font.pointSize // qmllint disable unqualified
            font.weight: control.currentIndex === option.index ? Font.DemiBold : Font.Normal // qmllint disable unqualified
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            color: option.highlighted || option.down
                   ? Qt.rgba(control.theme.primary.r, control.theme.primary.g, control.theme.primary.b, 0.16) // qmllint disable unqualified
                   : "transparent"
        }
    }

    popup: T.Popup {
        y: control.height + 4
        width: control.width
        height: Math.min(contentItem.implicitHeight + topPadding + bottomPadding,
                         control.Window.height - topMargin - bottomMargin)
        topMargin: 6
        bottomMargin: 6
        padding: 4
        contentItem: ListView {
            highlightFollowsCurrentItem: false
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
            T.ScrollIndicator.vertical: ScrollIndicator {}
        }
        background: Rectangle {
            radius: 6
            color: control.theme.surfaceContainerHigh
            border.width: 1
            border.color: control.theme.outlineVariant
        }
    }
}
