import QtQuick
import QtQuick.Layouts
import Brelt

// A record the assistant is talking about: its kind's icon, its title and up to three of its
// values, each a label over a value.
Rectangle {
    id: card
    property string title: ""
    property string icon: "groups"
    property var fields: []
    objectName: "assistant-review-card"
    implicitHeight: layout.implicitHeight + 28
    radius: 12
    color: Theme.surface
    border.width: 1
    border.color: Theme.outlineVariant

    RowLayout {
        id: layout
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 14
        Rectangle {
            Layout.alignment: Qt.AlignTop
            width: 36
            height: 36
            radius: 10
            color: Theme.primaryContainer
            WorkspaceIcon {
                anchors.centerIn: parent
                name: card.icon
                color: Theme.onPrimaryContainer
            }
        }
        WorkspaceText {
            objectName: "assistant-review-title"
            Layout.fillWidth: true
            Layout.minimumWidth: 80
            text: card.title
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: Theme.bodyMedium.family
            font.pixelSize: 14
            font.bold: true
            color: Theme.onSurface
        }
        Row {
            Layout.alignment: Qt.AlignTop
            spacing: 14
            Repeater {
                model: card.fields
                Row {
                    id: field
                    required property int index
                    required property var modelData
                    spacing: 14
                    Rectangle {
                        width: 1
                        height: 36
                        color: Theme.outlineVariant
                    }
                    Column {
                        width: 120
                        spacing: 2
                        WorkspaceText {
                            width: parent.width
                            text: field.modelData.label
                            font: Theme.labelSmall
                            color: Theme.onSurfaceVariant
                            elide: Text.ElideRight
                            wrapMode: Text.NoWrap
                        }
                        WorkspaceText {
                            objectName: "assistant-review-value-" + field.index
                            width: parent.width
                            text: field.modelData.value
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font: Theme.bodySmall
                            color: Theme.onSurface
                        }
                    }
                }
            }
        }
    }
}
