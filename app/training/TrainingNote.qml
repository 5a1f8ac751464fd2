import QtQuick
import Brelt

// A tinted box with an icon, a semibold title and a muted body: "Pause & reflect" and
// "Know the limits" beside the reading, and notes in dialogs.
Rectangle {
    id: note
    property ThemeData theme: Theme
    property string title: ""
    property string body: ""
    property string icon: "info"

    implicitHeight: row.implicitHeight + 28
    radius: 8
    color: Qt.rgba(theme.primary.r, theme.primary.g, theme.primary.b, 0.05)
    border.width: 1
    border.color: theme.outlineVariant

    Row {
        id: row
        x: 14
        y: 14
        width: note.width - 28
        spacing: 12
        TrainingIcon {
            name: note.icon
            color: note.theme.primary
            width: 20
            height: 20
        }
        Column {
            width: row.width - 32
            spacing: 4
            WorkspaceText {
                width: parent.width
                text: note.title
                font: note.theme.titleSmall
            }
            WorkspaceText {
                width: parent.width
                text: note.body
                color: note.theme.onSurfaceVariant
            }
        }
    }
}
