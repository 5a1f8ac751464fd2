import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Attaches one link to a request or edits an attached one. It stacks over the request
// dialog and hands the checked link to `saved`; cancelling gives nothing.
WorkspaceDialog {
    id: dialog
    objectName: "request-link-dialog"
    // The link being edited, or null for a new one.
    property var editedLink: null
    property string messageText: ""
    property var links: []
    property int index: -1
    property int kind: editedLink ? editedLink.kind : 0
    property string errorText: ""
    signal saved(var link)

    title: editedLink ? "Edit link" : "Attach a link"
    dialogWidth: 420
    barrierDismissible: false

    function save() {
        const addressError = RequestLinkRules.addressError(urlField.text)
        urlField.fieldError = addressError
        if (addressError !== "") return
        const refused = RequestLinkRules.saveError(dialog.messageText, dialog.links, dialog.index, dialog.kind,
                                                   urlField.text, titleField.text)
        if (refused !== "") {
            dialog.errorText = refused
            return
        }
        const link = RequestLinkRules.built(dialog.kind, urlField.text, titleField.text)
        dialog.saved(link)
        dialog.done(link)
    }

    onClosed: destroy()
    Component.onCompleted: {
        urlField.text = editedLink ? editedLink.uri : ""
        titleField.text = editedLink ? editedLink.title : ""
        urlField.forceActiveFocus()
    }

    ColumnLayout {
        width: parent.width
        spacing: 10
        Label { text: "Type"; font: Theme.labelLarge; color: Theme.onSurface }
        ComboBox {
            objectName: "request-link-kind"
            Layout.fillWidth: true
            model: RequestLinkRules.kindLabels
            currentIndex: dialog.kind
            onActivated: (chosen) => {
                dialog.kind = chosen
                dialog.errorText = ""
            }
        }
        Label { text: "Website or sharing URL"; font: Theme.labelLarge; color: Theme.onSurface }
        WorkspaceTextField {
            id: urlField
            objectName: "request-link-url"
            property string fieldError: ""
            Layout.fillWidth: true
            placeholderText: "https://\u2026"
            Accessible.name: "Website or sharing URL"
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            onTextEdited: {
                dialog.errorText = ""
                fieldError = ""
            }
            onAccepted: titleField.forceActiveFocus()
        }
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: urlField.fieldError !== "" ? urlField.fieldError : "Use a sharing link, not a path on your computer."
                color: urlField.fieldError !== "" ? Theme.error : Theme.onSurfaceVariant
                font: Theme.bodySmall
                wrapMode: Text.Wrap
            }
            Label {
                text: urlField.length + "/600"
                color: urlField.length > 600 ? Theme.error : Theme.onSurfaceVariant
                font: Theme.bodySmall
            }
        }
        Label { text: "Title (optional)"; font: Theme.labelLarge; color: Theme.onSurface }
        WorkspaceTextField {
            id: titleField
            objectName: "request-link-title"
            Layout.fillWidth: true
            placeholderText: "Company website or project brief"
            Accessible.name: "Title (optional)"
            onTextEdited: dialog.errorText = ""
            onAccepted: dialog.save()
        }
        Label {
            Layout.alignment: Qt.AlignRight
            text: RequestLinkRules.characterCount(titleField.text) + "/60"
            color: RequestLinkRules.characterCount(titleField.text) > 60 ? Theme.error : Theme.onSurfaceVariant
            font: Theme.bodySmall
        }
        Label {
            objectName: "request-link-error"
            visible: dialog.errorText !== ""
            Layout.fillWidth: true
            text: dialog.errorText
            color: Theme.error
            font: Theme.bodySmall
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }
    actions: [
        WorkspaceButton {
            objectName: "request-link-cancel"
            variant: "text"
            text: "Cancel"
            onClicked: dialog.done(undefined)
        },
        WorkspaceButton {
            objectName: "request-link-save"
            text: dialog.editedLink ? "Save link" : "Attach link"
            onClicked: dialog.save()
        }
    ]
}
