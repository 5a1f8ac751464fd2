import QtQuick
import Brelt

// Shown instead of the recipient list while no contact is connected; answers true for
// "Add a contact".
WorkspaceDialog {
    id: dialog
    objectName: "contact-connect-first"
    title: "Connect a contact first"
    dialogWidth: 460
    DialogIntro {
        width: parent.width
        icon: "people"
        title: "No connected recipients yet"
        text: "Add somebody using their name and email. Once they accept, the Send Job button will take you straight to the assignment form."
    }
    actions: [
        WorkspaceButton { objectName: "contact-connect-cancel"; variant: "text"; text: "Cancel"; onClicked: dialog.done(false) },
        WorkspaceButton { objectName: "contact-connect-add"; iconName: "person"; text: "Add a contact"; onClicked: dialog.done(true) }
    ]
}
