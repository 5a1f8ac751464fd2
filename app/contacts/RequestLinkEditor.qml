import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The links of a request, under its message field. It keeps no list of its own: every
// change is a new list handed to `changeLinks`, and the owner gives it back through `links`.
ColumnLayout {
    id: editor
    objectName: "request-link-editor"
    property var links: []
    property string messageText: ""
    property bool editable: true
    signal changeLinks(var links)

    spacing: 8

    Component { id: linkDialog; RequestLinkDialog {} }

    // Opens the link dialog to attach a link (index < 0) or edit the one at `index`.
    function edit(index) {
        if (!editable) return
        const dialog = linkDialog.createObject(editor, {
            editedLink: index >= 0 ? editor.links[index] : null,
            messageText: editor.messageText,
            links: editor.links,
            index: index
        })
        // createObject gives a QObject, so the linter of Qt 6.4 cannot see the dialog's signal.
        dialog.saved.connect((link) => { // qmllint disable type
            // A dialog that returns after its editor left the screen changes nothing.
            if (editor.visible && editor.parent !== null)
                editor.changeLinks(RequestLinkRules.placed(editor.links, index, link))
        })
        dialog.open()
        return dialog
    }

    RowLayout {
        Layout.fillWidth: true
        Label {
            text: "Links & shared files"
            font: Theme.labelLarge
            color: Theme.onSurface
            Layout.fillWidth: true
        }
        WorkspaceButton {
            objectName: "request-add-link"
            variant: "text"
            iconName: "add"
            text: "Add link"
            enabled: editor.editable && editor.links.length < RequestLinkRules.linkLimit
            onClicked: editor.edit(-1)
        }
    }
    Label {
        visible: editor.links.length === 0
        text: "Attach a website, or a share link to a document, image, video or folder."
        color: Theme.onSurfaceVariant
        font: Theme.bodySmall
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Repeater {
        model: editor.links
        delegate: Rectangle {
            id: row
            required property var modelData
            required property int index
            objectName: "request-link-draft-" + index
            Layout.fillWidth: true
            implicitHeight: rowLayout.implicitHeight + 16
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: Theme.outlineVariant
            RowLayout {
                id: rowLayout
                anchors.fill: parent
                anchors.margins: 8
                spacing: 8
                WorkspaceIcon {
                    name: RequestLinkRules.kindIcon(row.modelData.kind)
                    color: Theme.primary
                    implicitWidth: 20
                    implicitHeight: 20
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    WorkspaceLabel {
                        Layout.fillWidth: true
                        text: row.modelData.label
                        elide: Text.ElideRight
                        color: Theme.onSurface
                        font: Theme.bodyMedium
                    }
                    WorkspaceLabel {
                        id: hostLine
                        Layout.fillWidth: true
                        text: row.modelData.kindLabel + " \u00b7 " + row.modelData.host
                        elide: Text.ElideRight
                        color: Theme.onSurfaceVariant
                        font: Theme.bodySmall
                        HoverHandler { id: hostHover }
                        WorkspaceToolTip { visible: hostHover.hovered; text: row.modelData.uri }
                    }
                }
                WorkspaceIconButton {
                    objectName: "request-link-edit-" + row.index
                    iconName: "description"
                    tooltip: "Edit link"
                    enabled: editor.editable // qmllint disable unqualified
                    onClicked: editor.edit(row.index) // qmllint disable unqualified
                }
                WorkspaceIconButton {
                    objectName: "request-link-remove-" + row.index
                    iconName: "close"
                    tooltip: "Remove link"
                    enabled: editor.editable // qmllint disable unqualified
                    onClicked: editor.changeLinks(RequestLinkRules.without(editor.links, row.index)) // qmllint disable unqualified
                }
            }
        }
    }
    Label {
        visible: editor.links.length > 0
        text: "Links only; local files are not uploaded. Check sharing permissions before sending."
        color: Theme.onSurfaceVariant
        font: Theme.bodySmall
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Label {
        objectName: "request-link-budget"
        visible: editor.links.length > 0
        text: RequestLinkRules.budgetLine(editor.messageText, editor.links)
        color: RequestLinkRules.overBudget(editor.messageText, editor.links) ? Theme.error : Theme.onSurfaceVariant
        font: Theme.bodySmall
        Layout.fillWidth: true
    }
}
