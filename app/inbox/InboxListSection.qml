import QtQuick
import QtQuick.Layouts
import Brelt

// A group header of the Inbox list: title, count badge and a faint rule.
RowLayout {
    id: section
    property string title: ""
    property int count: 0
    spacing: 8
    Accessible.role: Accessible.Heading
    Accessible.name: title + ", " + Labels.countLabel(count, "item")
    WorkspaceLabel {
        text: section.title
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        color: Theme.onSurface
        font.family: Theme.labelLarge.family
        font.pixelSize: Math.round(13 * Theme.textScale)
        font.weight: Font.DemiBold
    }
    Rectangle {
        implicitWidth: countText.implicitWidth + 12
        implicitHeight: countText.implicitHeight + 4
        radius: height / 2
        color: Theme.surfaceContainerLow
        WorkspaceLabel { id: countText; anchors.centerIn: parent; text: "" + section.count; color: Theme.onSurfaceVariant; font: Theme.caption }
    }
    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.outlineVariant; opacity: 0.6 }
}
