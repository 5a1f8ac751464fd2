import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// "Manage access" for one member: the role (a drop-down for the owner), the five rights as
// check boxes whose enabled state the People state works out, "Use role defaults", and Save
// or Cancel. Its close cancels the edit first and is ignored while saving.
//
// Given: people (TeamPeopleState), errorText (the screen's error notice), screenState.
TeamInspectorFrame {
    id: frame
    objectName: "team-member-access-editor"
    property TeamPeopleState people: null

    // A plain object: the linter reads the map as a type without these keys.
    readonly property var editor: Object.assign({}, people ? people.editor : {})
    readonly property bool saving: editor.saving === true
    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1

    icon: "settings"
    title: "Manage access"
    kind: "member"
    teamId: people ? people.teamId : ""
    closeEnabled: !saving
    onCloseRequested: if (people) people.closeAccessEditor()

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        TeamTabAvatar {
            size: 48
            avatar: frame.screenState && frame.editor.email !== undefined
                    ? frame.screenState.memberAvatar(frame.people.teamId, frame.editor.email) : ({})
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: frame.editor.displayName !== undefined ? frame.editor.displayName : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.onSurface
                font.pixelSize: 22 * frame.textScale
            }
            Label {
                Layout.fillWidth: true
                text: frame.editor.email !== undefined ? frame.editor.email : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.onSurfaceVariant
                font.pixelSize: 13 * frame.textScale
            }
        }
    }
    Item { Layout.preferredHeight: 16 }
    Label {
        text: "Role"
        color: Theme.onSurface
        font: Theme.titleSmall
        Accessible.role: Accessible.Heading
    }
    ComboBox {
        id: roleBox
        objectName: "team-member-access-role-" + (frame.editor.id !== undefined ? frame.editor.id : "")
        visible: frame.editor.canChangeRole === true
        Layout.fillWidth: true
        Layout.topMargin: 6
        enabled: frame.editor.controlsEnabled === true
        textRole: "label"
        valueRole: "value"
        model: [{ label: "Member", value: "member" }, { label: "Administrator", value: "admin" }]
        currentIndex: frame.editor.role === "admin" ? 1 : 0
        Accessible.name: "Role"
        palette.buttonText: Theme.onSurface
        palette.button: Theme.surfaceContainerHigh
        palette.text: Theme.onSurface
        palette.base: Theme.surface
        palette.window: Theme.surface
        palette.windowText: Theme.onSurface
        palette.highlight: Theme.primary
        palette.highlightedText: Theme.onPrimary
        onActivated: frame.people.setAccessRole(currentValue)
    }
    Label {
        visible: frame.editor.canChangeRole !== true
        Layout.topMargin: 6
        text: frame.editor.roleLabel !== undefined ? frame.editor.roleLabel : ""
        color: Theme.onSurface
        font.pixelSize: 14 * frame.textScale
    }
    Label {
        Layout.fillWidth: true
        Layout.topMargin: 6
        text: "Only the owner can grant or remove administrator access. Administrators can manage members\u2019 permissions, not their own access."
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
        font.pixelSize: 12 * frame.textScale
    }
    Rectangle { Layout.fillWidth: true; Layout.topMargin: 16; Layout.preferredHeight: 1; color: Theme.outlineVariant }
    Label {
        Layout.topMargin: 16
        text: "Permissions"
        color: Theme.onSurface
        font: Theme.titleSmall
        Accessible.role: Accessible.Heading
    }
    InlineNotice {
        visible: frame.editor.supported !== true
        Layout.fillWidth: true
        Layout.topMargin: 6
        text: "This server has not enabled individual permissions. The controls below are read-only; role changes remain available to the owner."
    }
    Repeater {
        model: frame.editor.boxes !== undefined ? frame.editor.boxes : []
        delegate: ColumnLayout {
            id: box
            required property var modelData
            Layout.fillWidth: true
            spacing: 0
            CheckBox {
                objectName: "team-member-access-" + box.modelData.name
                Layout.fillWidth: true
                text: box.modelData.label
                checked: box.modelData.checked
                enabled: box.modelData.enabled
                palette.windowText: Theme.onSurface
                palette.text: Theme.onSurface
                palette.base: Theme.surface
                palette.mid: Theme.outline
                onToggled: frame.people.setAccessRight(box.modelData.name, checked) // qmllint disable unqualified
            }
            Label {
                visible: box.modelData.note !== ""
                Layout.fillWidth: true
                Layout.leftMargin: 36
                text: box.modelData.note
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
                font.pixelSize: 12 * frame.textScale // qmllint disable unqualified
            }
        }
    }
    WorkspaceButton {
        objectName: "team-member-access-defaults"
        visible: frame.editor.supported === true
        variant: "text"
        text: "Use role defaults"
        enabled: frame.editor.controlsEnabled === true
        onClicked: frame.people.useRoleDefaults()
    }
    Label {
        visible: frame.editor.mayEdit !== true
        Layout.fillWidth: true
        text: "Your permission to manage this person has changed."
        wrapMode: Text.Wrap
        color: Theme.error
        font.pixelSize: 13 * frame.textScale
    }

    actions: [
        Label {
            objectName: "team-member-access-error"
            visible: text !== ""
            Layout.fillWidth: true
            text: frame.editor.error !== undefined ? frame.editor.error : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.error
            font.pixelSize: 13 * frame.textScale
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        },
        WorkspaceButton {
            objectName: "team-member-access-save"
            Layout.fillWidth: true
            text: frame.saving ? "Saving\u2026" : "Save changes"
            iconName: "check"
            enabled: !frame.saving && frame.editor.mayEdit === true && frame.editor.writable === true
            onClicked: frame.people.saveAccess()
        },
        WorkspaceButton {
            objectName: "team-member-access-cancel"
            Layout.fillWidth: true
            variant: "text"
            text: "Cancel"
            enabled: !frame.saving
            onClicked: frame.people.cancelAccess()
        }
    ]
}
