import QtQuick
import Brelt

// "Open shared link?": answers true for "Open in browser"; anything else is no.
WorkspaceDialog {
    id: dialog
    objectName: "request-link-open-confirmation"
    // The RequestLink to open.
    property var link: null
    title: "Open shared link?"
    dialogWidth: 440

    WorkspaceLabel {
        width: parent.width
        text: dialog.link ? dialog.link.label : ""
        wrapMode: Text.Wrap
        font: Theme.titleMedium
        color: Theme.onSurface
    }
    TextEdit {
        width: parent.width
        readOnly: true
        selectByMouse: true
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.WrapAnywhere
        text: dialog.link ? dialog.link.uri : ""
        color: Theme.onSurfaceVariant
        font: Theme.bodyMedium
    }
    WorkspaceLabel {
        width: parent.width
        text: "This opens outside Brelt. Check the address and only open links from senders you trust. The owner\u2019s sharing permissions still apply."
        wrapMode: Text.Wrap
        font: Theme.bodySmall
        color: Theme.onSurfaceVariant
    }
    actions: [
        WorkspaceButton { objectName: "request-link-open-cancel"; variant: "text"; text: "Cancel"; onClicked: dialog.done(false) },
        WorkspaceButton { objectName: "request-link-open-browser"; iconName: "arrow_forward"; text: "Open in browser"; onClicked: dialog.done(true) }
    ]
}
