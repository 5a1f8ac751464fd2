import QtQuick
import QtQuick.Controls.Basic
import Brelt

// One row of the landing's rail: icon, title and detail; tappable (with a chevron) when
// `tappable`.
AbstractButton {
    id: row
    property ThemeData theme: Theme
    property string iconName: "info"
    property string title: ""
    property string detail: ""
    property bool tappable: true

    enabled: tappable
    hoverEnabled: tappable
    implicitHeight: Math.max(48, texts.implicitHeight + 16)
    Accessible.role: tappable ? Accessible.Button : Accessible.StaticText
    Accessible.name: title
    Accessible.description: detail

    background: Rectangle {
        radius: 8
        color: row.hovered ? row.theme.hoverOverlay : "transparent"
    }
    contentItem: Item {
        implicitHeight: texts.implicitHeight
        WorkspaceIcon {
            id: icon
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 18; height: 18
            name: row.iconName
            color: row.theme.primary
        }
        Column {
            id: texts
            x: icon.x + icon.width + 12
            width: parent.width - x - (row.tappable ? 30 : 8)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                textFormat: Text.PlainText
                text: row.title
                wrapMode: Text.Wrap
                color: row.theme.onSurface
                font.family: row.theme.titleSmall.family
                font.pointSize: 13.5 * 0.75 * Theme.textScale
                font.weight: 600
            }
            Text {
                width: parent.width
                textFormat: Text.PlainText
                text: row.detail
                wrapMode: Text.Wrap
                color: row.theme.onSurfaceVariant
                font.family: row.theme.bodySmall.family
                font.pixelSize: Math.round(12 * Theme.textScale)
            }
        }
        WorkspaceIcon {
            visible: row.tappable
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 16; height: 16
            name: "arrow_forward"
            color: row.theme.onSurfaceVariant
        }
    }
}
