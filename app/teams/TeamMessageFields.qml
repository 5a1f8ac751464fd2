import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The message of a team request with its links: the text, its counter or the links'
// combined budget, the field's error, and the link editor.
ColumnLayout {
    id: fields
    property string message: ""
    property var links: []
    property bool editable: true
    property string hint: ""
    property string errorText: ""
    signal messageEdited(string text)
    signal linksEdited(var links)

    spacing: 6

    Label { text: "Message (optional)"; font: Theme.labelLarge; color: Theme.onSurface }
    ScrollView {
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(Math.max(messageField.implicitHeight, 72), 120)
        TextArea {
            id: messageField
            objectName: "team-request-message"
            text: fields.message
            enabled: fields.editable
            placeholderText: fields.hint
            placeholderTextColor: Theme.onSurfaceVariant
            color: Theme.onSurface
            font: Theme.bodyMedium
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            Accessible.name: "Message (optional)"
            background: Rectangle {
                radius: 6
                color: Theme.surface
                border.width: messageField.activeFocus ? 2 : 1
                border.color: fields.errorText !== "" ? Theme.error
                             : (messageField.activeFocus ? Theme.primary : Theme.outlineVariant)
            }
            onTextChanged: if (text !== fields.message) fields.messageEdited(text)
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Label {
            Layout.fillWidth: true
            text: fields.errorText !== "" ? fields.errorText : "Included with the request in their Inbox."
            color: fields.errorText !== "" ? Theme.error : Theme.onSurfaceVariant
            font: Theme.bodySmall
            wrapMode: Text.Wrap
        }
        Label {
            visible: fields.links.length === 0
            text: RequestLinkRules.characterCount(messageField.text) + "/1000"
            color: RequestLinkRules.characterCount(messageField.text) > 1000 ? Theme.error : Theme.onSurfaceVariant
            font: Theme.bodySmall
        }
    }
    RequestLinkEditor {
        Layout.fillWidth: true
        links: fields.links
        messageText: messageField.text
        editable: fields.editable
        onChangeLinks: (links) => fields.linksEdited(links)
    }
}
