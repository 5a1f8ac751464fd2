import QtQuick
import Brelt

// A semibold heading, announced as one, with an optional small muted caption under it.
Column {
    id: heading
    property ThemeData theme: Theme
    property string title: ""
    property string caption: ""
    spacing: 3

    WorkspaceText {
        width: heading.width
        text: heading.title
        font: heading.theme.titleSmall
        Accessible.role: Accessible.Heading
        Accessible.name: heading.title
    }
    WorkspaceText {
        width: heading.width
        visible: heading.caption !== ""
        text: heading.caption
        font: heading.theme.bodySmall
        color: heading.theme.onSurfaceVariant
    }
}
