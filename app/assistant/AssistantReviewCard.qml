import QtQuick
import QtQuick.Layouts
import Brelt

// A record the assistant is talking about: its kind's icon, its title and up to three of its
// values, each a label over a value. When the values beside the title would leave it less than
// 160 wide, they go on a line of their own under it.
Rectangle {
    id: card
    property string title: ""
    property string icon: "groups"
    property var fields: []
    readonly property int fieldCount: fields ? fields.length : 0
    readonly property int fieldWidth: Math.round(120 * Theme.textScale)
    // A field after the first is its divider (1), its gap (14) and the Row's spacing (14) wider.
    readonly property bool stacked: fieldCount > 0
                                    && layout.width - 36 - 14 - 160 - 14 < fieldCount * (fieldWidth + 29) - 14
    readonly property int shownFieldWidth: stacked
                                           ? Math.max(60, Math.min(fieldWidth, Math.floor((layout.width - 50 - (fieldCount - 1) * 29) / fieldCount)))
                                           : fieldWidth
    objectName: "assistant-review-card"
    implicitHeight: layout.implicitHeight + 28
    radius: 12
    color: Theme.surface
    border.width: 1
    border.color: Theme.outlineVariant

    GridLayout {
        id: layout
        x: 14
        y: 14
        width: parent.width - 28
        columnSpacing: 14
        rowSpacing: 10
        Rectangle {
            Layout.row: 0
            Layout.column: 0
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
            Layout.row: 0
            Layout.column: 1
            // Level with the field labels, which start at the top.
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            Layout.minimumWidth: 80
            text: card.title
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: Theme.bodyMedium.family
            font.pixelSize: Math.round(14 * Theme.textScale)
            font.bold: true
            color: Theme.onSurface
        }
        Row {
            Layout.row: card.stacked ? 1 : 0
            Layout.column: card.stacked ? 1 : 2
            Layout.alignment: Qt.AlignTop
            spacing: 14
            Repeater {
                model: card.fields
                Row {
                    id: field
                    // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                    readonly property AssistantReviewCard outerCard: card // qmllint disable unqualified
                    required property int index
                    required property var modelData
                    spacing: 14
                    Rectangle {
                        // Under the title the first value needs no divider before it.
                        visible: !field.outerCard.stacked || field.index > 0
                        width: 1
                        height: 36
                        color: Theme.outlineVariant
                    }
                    Column {
                        width: field.outerCard.shownFieldWidth
                        spacing: 2
                        WorkspaceText {
                            width: parent.width
                            text: field.modelData.label
                            font: Theme.labelSmall
                            color: Theme.onSurfaceVariant
                            elide: Text.ElideRight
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
