import QtQuick
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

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
        delegate: WorkspaceLabel {
            required property string modelData
            width: dialog.dialogWidth // qmllint disable unqualified
            text: modelData
            wrapMode: Text.Wrap
            font: Theme.bodyMedium
            color: Theme.onSurfaceVariant
        }
    }
    actions: [
        WorkspaceButton { objectName: "contact-job-keep-editing"; variant: "text"; text: "Keep editing"; onClicked: dialog.done(false) },
        WorkspaceButton { objectName: "contact-job-confirm"; iconName: "inbox"; text: "Confirm and send"; onClicked: dialog.done(true) }
    ]
}
