import QtQuick
import Brelt

// What will leave the device, before it does; answers true for "Confirm and send".
WorkspaceDialog {
    id: dialog
    objectName: "contact-job-review"
    property string heading: ""
    property var lines
    title: "Review Job before sending"
    dialogWidth: 460

    WorkspaceLabel {
        objectName: "contact-job-review-title"
        width: parent.width
        text: dialog.heading
        wrapMode: Text.Wrap
        font: Theme.headlineSmall
        color: Theme.onSurface
    }
    Repeater {
        model: dialog.lines || []
        // The lines name the dialog by its id; the linter of Qt 6.4 does not see ids in delegates.
        // qmllint disable unqualified
        delegate: WorkspaceLabel {
            required property string modelData
            width: dialog.dialogWidth
            text: modelData
            wrapMode: Text.Wrap
            font: Theme.bodyMedium
            color: Theme.onSurfaceVariant
        }
        // qmllint enable unqualified
    }
    actions: [
        WorkspaceButton { objectName: "contact-job-keep-editing"; variant: "text"; text: "Keep editing"; onClicked: dialog.done(false) },
        WorkspaceButton { objectName: "contact-job-confirm"; iconName: "inbox"; text: "Confirm and send"; onClicked: dialog.done(true) }
    ]
}
