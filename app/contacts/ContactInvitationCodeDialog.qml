import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// A contact's private invitation as a code and as a link, to copy and send. Reads only.
WorkspaceDialog {
    id: dialog
    objectName: "contact-invitation-code"
    property string peerName: ""
    property string code: ""
    property string link: ""
    property string restrictedTo: ""
    title: "Invite " + peerName
    dialogWidth: 560

    component CopyValue: Rectangle {
        id: box
        property string label: ""
        property string value: ""
        signal copy()
        Layout.fillWidth: true
        implicitHeight: Math.max(valueColumn.implicitHeight, copyButton.implicitHeight) + 20
        radius: 11
        color: Theme.surfaceContainerLow
        border.width: 1
        border.color: Theme.outlineVariant
        ColumnLayout {
            id: valueColumn
            anchors.left: parent.left
            anchors.right: copyButton.left
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 12
            anchors.rightMargin: 8
            spacing: 4
            Label {
                text: box.label
                color: Theme.onSurfaceVariant
                font.pointSize: 9 * Theme.textScale
                font.weight: Font.ExtraBold
                font.letterSpacing: 0.6
            }
            TextEdit {
                Layout.fillWidth: true
                Layout.maximumHeight: fontMetrics.lineSpacing * 3
                clip: true
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.WrapAnywhere
                text: box.value
                color: Theme.onSurface
                font.family: "monospace"
                font.pointSize: 10 * Theme.textScale
                FontMetrics { id: fontMetrics; font.family: "monospace"; font.pointSize: 10 * Theme.textScale }
            }
        }
        WorkspaceIconButton {
            id: copyButton
            objectName: box.objectName + "-copy"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            iconName: "file"
            tooltip: "Copy"
            onClicked: box.copy()
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 10
        DialogIntro {
            Layout.fillWidth: true
            icon: "verified"
            title: "Private invitation ready"
            text: "Send either value. They paste it in Contacts \u2192 Join with code."
        }
        CopyValue {
            objectName: "contact-invitation-code-value"
            label: "INVITATION CODE"
            value: dialog.code
            onCopy: ContactDialogs.copyText(dialog.code)
        }
        CopyValue {
            objectName: "contact-invitation-link-value"
            label: "INVITATION LINK"
            value: dialog.link
            onCopy: ContactDialogs.copyText(dialog.link)
        }
        WorkspaceLabel {
            objectName: "contact-invitation-restriction"
            Layout.fillWidth: true
            text: "This invitation is restricted to " + dialog.restrictedTo + "."
            wrapMode: Text.Wrap
            color: Theme.onSurfaceVariant
            font: Theme.bodySmall
        }
        // Floats over the window, outside the dialog's column: it shows in the overlay the
        // dialog is in. Declared in the column, not on the dialog, so the overlay does not
        // take it for a part of the dialog stacked over every other one.
        MessageBar { id: copiedBarItem; objectName: "contact-invitation-copied"; parent: dialog.parent }
    }
    readonly property MessageBar copiedBar: copiedBarItem

    actions: [
        WorkspaceButton { objectName: "contact-invitation-done"; variant: "text"; text: "Done"; onClicked: dialog.done(undefined) },
        WorkspaceButton {
            objectName: "contact-invitation-copy-message"
            iconName: "file"
            text: "Copy message"
            onClicked: {
                ContactDialogs.copyText("Join me on Brelt: " + dialog.link)
                if (dialog.opened) dialog.copiedBar.show("Invitation message copied", 4000)
            }
        }
    ]
}
