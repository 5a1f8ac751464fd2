import QtQuick
import Brelt

// The inspector's place while the Jobs page has no job to show.
Item {
    id: root
    objectName: "jobsEmptySelection"
    property ThemeData theme: Theme
    Column {
        anchors.centerIn: parent
        spacing: 12
        WorkspaceIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "checklist"
            width: 42
            height: 42
            color: root.theme.primary
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Select a Job to view it"
            font.family: root.theme.titleMedium.family
            font.pixelSize: root.theme.titleMedium.pixelSize
            font.weight: Font.Bold
            color: root.theme.onSurface
        }
    }
}
