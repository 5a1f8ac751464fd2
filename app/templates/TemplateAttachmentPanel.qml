import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// The reference files of a template: Library files, opened with their default application,
// added through the file chooser and taken off the template without touching the Library.
Column {
    id: panel
    objectName: "templates-attachments"
    property var attachments: []
    property ThemeData theme: Theme
    signal add()
    signal openItem(string itemId)
    signal removeItem(string itemId)
    spacing: 8

    RowLayout {
        width: parent.width
        Text { Layout.fillWidth: true; textFormat: Text.PlainText; text: "Attachments"; font: panel.theme.labelLarge; color: panel.theme.onSurface }
        WorkspaceButton { objectName: "templates-add-files"; text: "Add files"; variant: "text"; iconName: "add"; onClicked: panel.add() }
    }
    Rectangle {
        objectName: "templates-attachments-empty"
        visible: panel.attachments.length === 0
        width: parent.width
        height: 112
        radius: 10
        color: dropMouse.containsMouse ? panel.theme.hoverOverlay : "transparent"
        border.width: 1
        border.color: panel.theme.outlineVariant
        Column {
            anchors.centerIn: parent
            width: parent.width - 24
            spacing: 4
            WorkspaceIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "download"; rotation: 180; color: panel.theme.primary; width: 22; height: 22 }
            Text { width: parent.width; horizontalAlignment: Text.AlignHCenter; textFormat: Text.PlainText; text: "Nothing here"; font: panel.theme.labelLarge; color: panel.theme.onSurface }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: "Select this area to attach reference files."
                font: panel.theme.bodySmall
                color: panel.theme.onSurfaceVariant
            }
        }
        MouseArea { id: dropMouse; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: panel.add() }
    }
    Repeater {
        model: panel.attachments
        delegate: Rectangle {
            id: attachment
            required property var modelData
            objectName: "templates-attachment-" + modelData.id
            width: panel.width // qmllint disable unqualified
            height: 48
            radius: 8
            color: rowMouse.containsMouse ? Theme.hoverOverlay : "transparent"
            border.width: 1
            border.color: Theme.outlineVariant
            MouseArea { id: rowMouse; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: panel.openItem(attachment.modelData.id) } // qmllint disable unqualified
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 4
                spacing: 10
                WorkspaceIcon { name: attachment.modelData.icon; color: Theme.primary; implicitWidth: 18; implicitHeight: 18 }
                Text { Layout.fillWidth: true; textFormat: Text.PlainText; text: attachment.modelData.name; elide: Text.ElideRight; font: Theme.bodyMedium; color: Theme.onSurface }
                Text { textFormat: Text.PlainText; text: attachment.modelData.size; font: Theme.bodySmall; color: Theme.onSurfaceVariant }
                WorkspaceIconButton {
                    objectName: "templates-attachment-remove-" + attachment.modelData.id
                    iconName: "close"
                    tooltip: "Remove from template"
                    onClicked: panel.removeItem(attachment.modelData.id) // qmllint disable unqualified
                }
            }
        }
    }
}
