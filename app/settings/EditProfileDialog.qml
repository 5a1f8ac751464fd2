import QtQuick
import QtQuick.Controls.Basic
import Brelt

// "Edit display profile": six fields pre-filled from the draft; "Apply changes" checks the
// display name and the phone and, when both pass, hands the trimmed texts to the draft.
WorkspaceDialog {
    id: dialog
    objectName: "settings-edit-dialog"
    required property ReferenceSettingsScreenState settings
    // Taken once, when the dialog opens; the stored e-mail among them is noted for the apply.
    readonly property var fields: settings.editFields()
    property string error: ""
    title: "Edit display profile"
    dialogWidth: 520

    component Field: Column {
        id: field
        property alias label: caption.text
        property alias text: input.text
        property string fieldName
        property bool readOnly: false
        property bool locked: false
        property int maximumLength: 32767
        property int hints: Qt.ImhNone
        readonly property alias input: input
        width: parent.width
        spacing: 4
        Text { id: caption; color: Theme.onSurfaceVariant; font: Theme.labelMedium }
        WorkspaceTextField {
            id: input
            objectName: field.fieldName
            width: parent.width
            readOnly: field.readOnly
            maximumLength: field.maximumLength
            inputMethodHints: field.hints
            Accessible.name: caption.text
            trailing: field.locked ? lock : null
        }
        WorkspaceIcon { id: lock; visible: field.locked; width: 16; height: 16; name: "verified"; color: Theme.onSurfaceVariant }
    }

    Text {
        width: parent.width
        wrapMode: Text.Wrap
        lineHeight: 1.5
        color: Theme.onSurfaceVariant
        font: Theme.bodySmall
        text: "Your display name is what other people see in Brelt. Your account name and email stay as they are."
    }
    Field {
        id: displayName
        label: "Display name"
        fieldName: "settings-display-name"
        maximumLength: 80
        hints: Qt.ImhNoPredictiveText
        text: dialog.fields.displayName || ""
    }
    Text {
        objectName: "settings-display-name-counter"
        anchors.right: parent.right
        text: displayName.text.length + "/80"
        color: Theme.onSurfaceVariant
        font: Theme.labelSmall
    }
    Field {
        label: "Account name (read only)"
        fieldName: "settings-account-name-readonly"
        readOnly: true
        locked: true
        text: dialog.fields.accountName || ""
    }
    Field {
        label: "Account email"
        fieldName: "settings-email-readonly"
        readOnly: true
        locked: true
        text: dialog.fields.email || ""
    }
    Text {
        width: parent.width
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
        font: Theme.labelSmall
        text: "Your account email cannot be edited here."
    }
    Field { id: jobTitle; label: "Job title"; fieldName: "settings-job-title"; text: dialog.fields.jobTitle || "" }
    Field { id: company; label: "Company"; fieldName: "settings-company"; text: dialog.fields.company || "" }
    Field {
        id: phone
        label: "Phone"
        fieldName: "settings-phone"
        hints: Qt.ImhDialableCharactersOnly
        text: dialog.fields.phone || ""
    }
    Field { id: location; label: "Location"; fieldName: "settings-location"; text: dialog.fields.location || "" }
    Field { id: timeZone; label: "Time zone"; fieldName: "settings-time-zone"; text: dialog.fields.timeZone || "" }
    Text {
        objectName: "settings-edit-error"
        visible: dialog.error !== ""
        width: parent.width
        wrapMode: Text.Wrap
        text: dialog.error
        color: Theme.error
        font: Theme.bodyMedium
    }

    actions: [
        WorkspaceButton { objectName: "settings-edit-cancel"; variant: "text"; text: "Cancel"; onClicked: dialog.done(false) },
        WorkspaceButton {
            objectName: "settings-edit-apply"
            text: "Apply changes"
            onClicked: {
                dialog.error = dialog.settings.editError(displayName.text, phone.text)
                if (dialog.error !== "") return
                dialog.settings.applyEdit({
                    displayName: displayName.text, jobTitle: jobTitle.text, company: company.text,
                    phone: phone.text, location: location.text, timeZone: timeZone.text
                }, dialog.fields.email || "")
                dialog.done(true)
            }
        }
    ]
    onOpened: displayName.input.forceActiveFocus()
}
