import QtQuick
import Brelt

// One line of a job's workflow: an icon, a bold title and a muted detail (several lines allowed).
Row {
    id: row
    property ThemeData theme: Theme
    property string icon: "task"
    property string title: ""
    property string detail: ""

    spacing: 12
    WorkspaceIcon { name: row.icon; color: row.theme.primary; width: 19; height: 19 }
    Column {
        width: row.width - 31
        spacing: 2
        Text { textFormat: Text.PlainText; width: parent.width; wrapMode: Text.Wrap; text: row.title; color: row.theme.onSurface; font.family: row.theme.bodyMedium.family; font.pixelSize: row.theme.bodyMedium.pixelSize; font.bold: true }
        Text { textFormat: Text.PlainText; width: parent.width; wrapMode: Text.Wrap; text: row.detail; color: row.theme.onSurfaceVariant; font.family: row.theme.bodySmall.family; font.pixelSize: row.theme.detail.pixelSize; lineHeight: 1.4 }
    }
}
