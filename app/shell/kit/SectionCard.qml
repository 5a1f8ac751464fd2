import QtQuick
import Brelt

// A titled section of a page or dialog: a rule along the top, the title, then the content.
Item {
    id: root
    property ThemeData theme: Theme
    property string title: ""
    default property alias content: body.data

    implicitWidth: column.implicitWidth + 16
    implicitHeight: column.implicitHeight + 40

    Rectangle { width: parent.width; height: 1; color: root.theme.outlineVariant }
    Column {
        id: column
        x: 8; y: 20
        width: parent.width - 16
        spacing: 14
        Text {
            textFormat: Text.PlainText
            text: root.title
            font: root.theme.headlineSmall
            color: root.theme.onSurface
            width: parent.width
            wrapMode: Text.Wrap
        }
        Item {
            id: body
            width: parent.width
            implicitHeight: childrenRect.height
            height: implicitHeight
        }
    }
}
