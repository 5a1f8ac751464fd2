import QtQuick
import Brelt

// A team entry's icon: the folder in amber, a document badge ("W", "PDF", "X") on the
// document outline for Word, PDF and spreadsheet files, else the file's own icon. The badge's
// letters are not enlarged by the text scale. High contrast draws both in the text colours.
Item {
    id: root
    property ThemeData theme: Theme
    property real size: 28
    property string icon: "file"
    property string badge: ""
    property string badgeColour: ""
    property bool folder: false
    property bool highContrast: false

    width: size
    height: size

    WorkspaceIcon {
        anchors.fill: parent
        name: root.folder ? "folder" : (root.badge !== "" ? "document" : root.icon)
        color: root.folder ? (root.highContrast ? root.theme.onSurface : "#D88912")
                           : (root.badge !== "" && !root.highContrast ? root.theme.onSurfaceVariant : root.theme.onSurfaceVariant)
    }
    Rectangle {
        visible: root.badge !== "" && !root.folder
        x: 0
        y: root.size - 0.18 * root.size - height
        width: 0.57 * root.size
        height: 0.48 * root.size
        radius: 2
        color: root.highContrast ? root.theme.onSurface : root.badgeColour
        Text {
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: root.badge
            color: root.highContrast ? root.theme.surface : "white"
            font.family: root.theme.labelSmall.family
            font.pixelSize: Math.max(1, (root.badge === "PDF" ? 0.2 : 0.32) * root.size)
            font.weight: 600
        }
    }
}
