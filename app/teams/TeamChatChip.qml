import QtQuick
import QtQuick.Layouts
import Brelt

// A file or job a message refers to: a bordered, tappable box with the icon, the underlined
// title and a muted subtitle; or the line that says the record is gone.
Item {
    id: chipItem
    property var chip: ({})
    property ThemeData theme: Theme
    property string missingIcon: "warning"
    readonly property bool missing: chip.missing !== undefined
    signal activated()

    objectName: (missing ? "team-chat-missing-" : "team-chat-chip-") + chip.id
    implicitWidth: Math.min(410, layout.implicitWidth + 24)
    implicitHeight: layout.implicitHeight + (missing ? 4 : 16)
    Layout.maximumWidth: 410

    Rectangle {
        anchors.fill: parent
        visible: !chipItem.missing
        radius: 8
        color: tap.pressed ? chipItem.theme.hoverOverlay : "transparent"
        border.width: 1
        border.color: chipItem.theme.outlineVariant
    }
    RowLayout {
        id: layout
        x: chipItem.missing ? 0 : 12
        width: parent.width - (chipItem.missing ? 0 : 24)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        WorkspaceIcon {
            name: chipItem.missing ? chipItem.missingIcon : (chipItem.chip.icon || "file")
            color: chipItem.missing ? chipItem.theme.onSurfaceVariant : chipItem.theme.primary
            implicitWidth: chipItem.missing ? 18 : 25
            implicitHeight: implicitWidth
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            WorkspaceText {
                Layout.fillWidth: true
                text: chipItem.missing ? chipItem.chip.missing : chipItem.chip.title
                color: chipItem.missing ? chipItem.theme.onSurfaceVariant : chipItem.theme.primary
                font.underline: !chipItem.missing
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            WorkspaceText {
                Layout.fillWidth: true
                visible: !chipItem.missing
                text: chipItem.chip.subtitle || ""
                color: chipItem.theme.onSurfaceVariant
                font: chipItem.theme.bodySmall
            }
        }
        WorkspaceIcon {
            visible: !chipItem.missing
            name: "arrow_forward"
            color: chipItem.theme.onSurfaceVariant
            implicitWidth: 16
            implicitHeight: 16
        }
    }
    TapHandler {
        id: tap
        enabled: !chipItem.missing
        onTapped: chipItem.activated()
    }
}
