import QtQuick
import QtQuick.Layouts
import Brelt

// A job shared with a contact: title, due date and its status as it stands.
Rectangle {
    id: root
    property ThemeData theme: Theme
    property string title: ""
    property string due: ""
    property string status: ""
    implicitHeight: 60
    radius: 9
    color: "transparent"
    border.width: 1
    border.color: theme.outlineVariant
    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12
        Rectangle {
            width: 36; height: 36; radius: 8
            color: Qt.rgba(root.theme.primary.r, root.theme.primary.g, root.theme.primary.b, 0.12)
            WorkspaceIcon { anchors.centerIn: parent; name: "briefcase"; color: root.theme.primary; width: 18; height: 18 }
        }
        Column {
            Layout.fillWidth: true
            spacing: 2
            Text {
                textFormat: Text.PlainText
                width: parent.width
                elide: Text.ElideRight
                maximumLineCount: 1
                text: root.title
                color: root.theme.onSurface
                font.family: root.theme.bodyMedium.family
                font.pointSize: 13 * Theme.textScale
                font.weight: Font.Bold
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                elide: Text.ElideRight
                text: root.due
                color: root.theme.onSurfaceVariant
                font: root.theme.bodySmall
            }
        }
        Rectangle {
            implicitWidth: pill.implicitWidth + 16
            implicitHeight: pill.implicitHeight + 6
            radius: height / 2
            color: root.theme.surfaceContainerHigh
            Text {
                id: pill
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: root.status
                color: root.theme.onSurfaceVariant
                font: root.theme.labelSmall
            }
        }
    }
}
