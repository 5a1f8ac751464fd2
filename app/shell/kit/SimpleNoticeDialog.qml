import QtQuick
import QtQuick.Controls.Basic
import Brelt

// A plain notice: a heading, a short text and "Done". A click outside closes it too.
WorkspaceDialog {
    id: notice
    property string text: ""
    dialogWidth: 380
    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: notice.text
        wrapMode: Text.Wrap
        color: notice.theme.onSurface
        font: notice.theme.bodyMedium
    }
    actions: [
        WorkspaceButton { objectName: "simpleNoticeDone"; text: "Done"; onClicked: notice.done(undefined) }
    ]
}
