import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Add a contact: by full name and e-mail, by personal code, or by pasting a private
// invitation. Closes with {name, joined}; while sending nothing closes it.
WorkspaceDialog {
    id: dialog
    objectName: "contact-request-dialog"
    property PellivaneState state: null
    readonly property ContactRequestDialogState form: request

    dialogWidth: 500
    barrierDismissible: false
    closePolicy: request.busy ? Popup.NoAutoClose : Popup.CloseOnEscape

    ContactRequestDialogState {
        id: request
        onFinished: (name, joined) => dialog.done({ name: name, joined: joined })
    }
    Component.onCompleted: {
        request.start(dialog.state)
        usernameField.forceActiveFocus()
    }

    component FieldError: Label {
        visible: text !== ""
        Layout.fillWidth: true
        color: Theme.error
        font: Theme.bodySmall
        wrapMode: Text.Wrap
    }

    RowLayout {
        width: parent.width
        spacing: 12
        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 40
            implicitHeight: 40
            radius: 20
            color: Theme.primaryContainer
            WorkspaceIcon { anchors.centerIn: parent; width: 22; height: 22; name: "person"; color: Theme.onPrimaryContainer }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { Layout.fillWidth: true; text: "Add a contact"; color: Theme.onSurface; font: Theme.titleLarge }
            Label {
                Layout.fillWidth: true
                text: "Introduce yourself before you connect."
                color: Theme.onSurfaceVariant
                font: Theme.bodySmall
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "contact-request-own-identity"
                visible: text !== ""
                Layout.fillWidth: true
                text: request.ownIdentity
                textFormat: Text.PlainText
                color: Theme.onSurfaceVariant
                font: Theme.bodySmall
                wrapMode: Text.Wrap
            }
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 6
        Label { text: "Recipient"; font: Theme.labelLarge; color: Theme.onSurfaceVariant }
        // Code method.
        Label { visible: request.byCode; text: "Personal code or invitation"; font: Theme.labelLarge; color: Theme.onSurface }
        TextArea {
            id: codeField
            objectName: "contact-request-code"
            visible: request.byCode
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(Math.max(implicitHeight, 44), 88)
            enabled: !request.busy
            text: request.code
            placeholderText: "QDU-7K2M9P"
            placeholderTextColor: Theme.onSurfaceVariant
            color: Theme.onSurface
            font: Theme.bodyMedium
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.WrapAnywhere
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            Accessible.name: "Personal code or invitation"
            KeyNavigation.tab: messageField
            background: Rectangle {
                radius: 6
                color: Theme.surface
                border.width: codeField.activeFocus ? 2 : 1
                border.color: request.codeError !== "" ? Theme.error : (codeField.activeFocus ? Theme.primary : Theme.outlineVariant)
            }
            onTextChanged: if (text !== request.code) request.code = text
        }
        FieldError { visible: request.byCode && text !== ""; text: request.codeError }
        // Identity method.
        WorkspaceTextField {
            id: usernameField
            objectName: "contact-request-username"
            visible: !request.byCode
            Layout.fillWidth: true
            enabled: !request.busy
            placeholderText: "Their full name, as they signed up"
            Accessible.name: "Their full name"
            inputMethodHints: Qt.ImhNoPredictiveText
            text: request.username
            onTextChanged: if (text !== request.username) request.username = text
        }
        FieldError { visible: !request.byCode && text !== ""; text: request.usernameError }
        WorkspaceTextField {
            id: emailField
            objectName: "contact-request-email"
            visible: !request.byCode
            Layout.fillWidth: true
            enabled: !request.busy
            placeholderText: "Email address"
            Accessible.name: "Email address"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            text: request.email
            onTextChanged: if (text !== request.email) request.email = text
        }
        FieldError { visible: !request.byCode && text !== ""; text: request.emailError }
        WorkspaceButton {
            objectName: "contact-request-switch-method"
            variant: "text"
            iconName: request.byCode ? "people" : "file"
            text: request.byCode ? "Use a name and email" : "Use a personal code"
            enabled: !request.busy
            onClicked: {
                dialog.forceActiveFocus()
                request.switchMethod()
            }
        }
    }

    Label {
        objectName: "contact-private-invitation-notice"
        visible: request.privateInvitation
        width: parent.width
        text: "This private invitation connects you directly. A request message or attached links are not sent. Your draft is kept if you switch back to a personal-code request."
        color: Theme.onSurfaceVariant
        font: Theme.bodyMedium
        wrapMode: Text.Wrap
    }

    ColumnLayout {
        visible: !request.privateInvitation
        width: parent.width
        spacing: 6
        Label { text: "Message (optional)"; font: Theme.labelLarge; color: Theme.onSurface }
        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(Math.max(messageField.implicitHeight, 72), 120)
            TextArea {
                id: messageField
                objectName: "contact-request-message"
                text: request.message
                enabled: !request.busy
                placeholderText: "Hi, I\u2019d like to connect about\u2026"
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
                    border.color: request.messageError !== "" ? Theme.error : (messageField.activeFocus ? Theme.primary : Theme.outlineVariant)
                }
                onTextChanged: if (text !== request.message) request.message = text
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: request.messageError !== "" ? request.messageError : "Included with your request in their Inbox."
                color: request.messageError !== "" ? Theme.error : Theme.onSurfaceVariant
                font: Theme.bodySmall
                wrapMode: Text.Wrap
            }
            Label {
                visible: request.links.length === 0
                text: RequestLinkRules.characterCount(request.message) + "/1000"
                color: RequestLinkRules.characterCount(request.message) > 1000 ? Theme.error : Theme.onSurfaceVariant
                font: Theme.bodySmall
            }
        }
        RequestLinkEditor {
            Layout.fillWidth: true
            links: request.links
            messageText: request.message
            editable: !request.busy
            onChangeLinks: (links) => request.links = links
        }
    }

    Rectangle {
        objectName: "contact-request-error"
        visible: request.errorText !== ""
        width: parent.width
        implicitHeight: errorRow.implicitHeight + 20
        radius: 8
        color: Theme.errorContainer
        Accessible.role: Accessible.AlertMessage
        Accessible.name: request.errorText
        RowLayout {
            id: errorRow
            anchors.fill: parent
            anchors.margins: 10
            spacing: 8
            WorkspaceIcon { Layout.alignment: Qt.AlignTop; width: 18; height: 18; name: "error"; color: Theme.onErrorContainer }
            Label {
                Layout.fillWidth: true
                text: request.errorText
                color: Theme.onErrorContainer
                font: Theme.bodyMedium
                wrapMode: Text.Wrap
            }
        }
    }

    actions: [
        WorkspaceButton {
            objectName: "contact-request-cancel"
            variant: "text"
            text: "Cancel"
            enabled: !request.busy
            onClicked: dialog.done(undefined)
        },
        WorkspaceButton {
            objectName: "contact-request-send"
            iconName: request.privateInvitation ? "person" : "inbox"
            text: request.sendLabel
            enabled: !request.busy
            onClicked: request.submit()
        }
    ]
}
