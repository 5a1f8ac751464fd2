import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// "Profile & privacy": the draft of the public profile and the visibility of each detail,
// the profile rail (beside the page in wide windows, at its end otherwise) and the save bar.
Item {
    id: page
    objectName: "settings-profile-page"
    required property ReferenceSettingsScreenState settings
    required property Item host
    property bool railBeside: false
    property bool reduceMotion: false
    readonly property var draft: settings.draft
    readonly property real scaleFactor: Theme.textScale > 0 ? Theme.textScale : 1

    function showDialog(component, properties) {
        return WorkspaceDialogs.showWorkspaceDialog(component, page.host, properties || {})
    }

    // ---- Shared pieces -------------------------------------------------------------------------
    component ProfileRow: RowLayout {
        id: profileRow
        // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
        readonly property ProfilePrivacyPage outerPage: page // qmllint disable unqualified
        property string label
        property string value
        Layout.fillWidth: true
        Layout.bottomMargin: 13
        spacing: 8
        // The label column grows with the text, and a label breaks between words only.
        Text {
            objectName: profileRow.objectName === "" ? "" : profileRow.objectName + "-label"
            Layout.preferredWidth: 95 * profileRow.outerPage.scaleFactor
            Layout.alignment: Qt.AlignTop
            text: profileRow.label
            color: Theme.onSurfaceVariant
            font: Theme.bodySmall
            wrapMode: Text.WordWrap
        }
        Text {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: profileRow.value
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.onSurface
            font.pointSize: 14 * 0.75 * Theme.textScale
            font.weight: Font.Medium
        }
    }
    component LabeledControl: Item {
        id: labeled
        // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
        readonly property ProfilePrivacyPage outerPage: page // qmllint disable unqualified
        property string label
        default property alias control: holder.data
        readonly property bool row: width / labeled.outerPage.scaleFactor >= 460
        Layout.fillWidth: true
        implicitHeight: Math.max(56, row ? Math.max(caption.implicitHeight, holder.childrenRect.height) + 16
                                         : caption.implicitHeight + 10 + holder.childrenRect.height + 16)
        Text {
            id: caption
            y: labeled.row ? (labeled.height - height) / 2 : 8
            width: labeled.row ? labeled.width - holder.width - 20 : labeled.width
            text: labeled.label
            wrapMode: Text.Wrap
            color: Theme.onSurface
            font: Theme.bodyMedium
        }
        Item {
            id: holder
            x: labeled.row ? labeled.width - width : 0
            y: labeled.row ? (labeled.height - childrenRect.height) / 2 : caption.height + 18
            width: labeled.row ? Math.min(280, 200 * labeled.outerPage.scaleFactor) : labeled.width
            height: childrenRect.height
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.outlineVariant }
    }
    component ScopeRow: LabeledControl {
        id: scopeRow
        // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
        readonly property ProfilePrivacyPage outerPage: page // qmllint disable unqualified
        property string detail
        property var allowed: ["nobody", "contacts", "sharedTeams"]
        WorkspaceComboBox {
            readonly property string shown: scopeRow.outerPage.settings.shownScope(scopeRow.detail, scopeRow.allowed)
            objectName: scopeRow.detail + ":" + shown
            width: parent.width
            enabled: !scopeRow.outerPage.settings.saving
            Accessible.name: scopeRow.label
            textRole: "text"
            valueRole: "value"
            model: scopeRow.allowed.map(function(v) {
                return { text: v === "nobody" ? "Nobody" : v === "sharedTeams" ? "Shared teams" : "Contacts only", value: v }
            })
            currentIndex: scopeRow.allowed.indexOf(shown)
            onActivated: (index) => scopeRow.outerPage.settings.setScope(scopeRow.detail, scopeRow.allowed[index])
        }
    }
    component ToggleRow: Item {
        id: toggleRow
        // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
        readonly property ProfilePrivacyPage outerPage: page // qmllint disable unqualified
        property string label
        property string detail
        Layout.fillWidth: true
        implicitHeight: Math.max(56, toggleText.implicitHeight + 16)
        Text {
            id: toggleText
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - toggle.width - onOff.width - 24
            text: toggleRow.label
            wrapMode: Text.Wrap
            color: Theme.onSurface
            font.pointSize: 14 * 0.75 * Theme.textScale
        }
        Switch {
            id: toggle
            objectName: "settings-toggle-" + toggleRow.detail
            anchors.right: onOff.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            enabled: !toggleRow.outerPage.settings.saving
            Accessible.name: toggleRow.label
            checked: {
                toggleRow.outerPage.settings.scopes
                return toggleRow.outerPage.settings.scopeVisible(toggleRow.detail)
            }
            onToggled: toggleRow.outerPage.settings.setDetailShown(toggleRow.detail, checked)
        }
        Text {
            id: onOff
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            text: toggle.checked ? "On" : "Off"
            color: Theme.onSurfaceVariant
            font: Theme.bodySmall
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.outlineVariant }
    }
    component Avatar: Rectangle {
        id: avatar
        // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
        readonly property ProfilePrivacyPage outerPage: page // qmllint disable unqualified
        property real size: 84
        width: size
        height: size
        radius: 12
        color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08)
        clip: true
        Image {
            anchors.fill: parent
            visible: avatar.outerPage.draft.photo !== ""
            source: avatar.outerPage.draft.photo
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            sourceSize.width: 256
        }
        Text {
            anchors.centerIn: parent
            visible: avatar.outerPage.draft.photo === ""
            text: avatar.outerPage.draft.initials
            color: Theme.primary
            font.pixelSize: parent.size * 0.29
            font.weight: Font.Medium
        }
    }
    component VisibilityEntry: RowLayout {
        id: entry
        property string icon
        property string audience
        property string details
        spacing: 12
        Layout.fillWidth: true
        Rectangle {
            Layout.preferredWidth: 38
            Layout.preferredHeight: 38
            Layout.alignment: Qt.AlignTop
            radius: 8
            color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08)
            WorkspaceIcon { anchors.centerIn: parent; width: 18; height: 18; name: entry.icon; color: Theme.primary }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text { text: "Visible to"; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
            Text { text: entry.audience; color: Theme.onSurface; font.pointSize: 13 * 0.75 * Theme.textScale; font.weight: Font.DemiBold }
            Text {
                Layout.fillWidth: true
                text: entry.details
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
                font: Theme.bodySmall
            }
        }
    }
    component RailAction: Button {
        id: action
        property string iconName
        Layout.fillWidth: true
        Layout.bottomMargin: 7
        leftPadding: 12
        rightPadding: 12
        implicitHeight: Math.max(40, label.implicitHeight + 20)
        background: Rectangle {
            radius: 8
            color: action.hovered ? Theme.surfaceContainerLow : "transparent"
            border.width: action.activeFocus ? 2 : 1
            border.color: action.activeFocus ? Theme.primary : Theme.outlineVariant
        }
        contentItem: RowLayout {
            spacing: 12
            WorkspaceIcon { Layout.preferredWidth: 17; Layout.preferredHeight: 17; name: action.iconName; color: Theme.primary }
            Text { id: label; Layout.fillWidth: true; text: action.text; color: Theme.onSurface; font: Theme.labelLarge; wrapMode: Text.Wrap }
            WorkspaceIcon { Layout.preferredWidth: 17; Layout.preferredHeight: 17; name: "arrow_forward"; color: Theme.onSurfaceVariant }
        }
    }

    component ProfileRailContent: ColumnLayout {
        readonly property Component outerBlockedDialog: blockedDialog // qmllint disable unqualified
        readonly property Component outerPreviewDialog: previewDialog // qmllint disable unqualified
        id: profileRailContent
        // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
        readonly property ProfilePrivacyPage outerPage: page // qmllint disable unqualified
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            Text { Layout.fillWidth: true; text: "Profile completeness"; color: Theme.onSurface; font: Theme.titleSmall }
            Text { objectName: "settings-profile-completeness"; text: profileRailContent.outerPage.settings.completenessLabel; color: Theme.primary; font: Theme.titleSmall }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 7
            radius: 3.5
            color: Theme.surfaceContainerHigh
            Rectangle {
                width: parent.width * profileRailContent.outerPage.settings.completeness
                height: parent.height
                radius: 3.5
                color: Theme.primary
            }
        }
        Text { Layout.topMargin: 12; text: "Actions"; color: Theme.onSurfaceVariant; font: Theme.labelLarge }
        RailAction { objectName: "settings-preview-profile"; text: "Preview my profile"; iconName: "visibility"; onClicked: profileRailContent.outerPage.showDialog(profileRailContent.outerPreviewDialog, {}) }
        RailAction { objectName: "settings-manage-blocked"; text: "Manage blocked people"; iconName: "close"; onClicked: profileRailContent.outerPage.showDialog(profileRailContent.outerBlockedDialog, {}) }
        RailAction { objectName: "settings-download-data"; text: "Download my data"; iconName: "download"; onClicked: profileRailContent.outerPage.settings.downloadData(profileRailContent.outerPage) }
    }

    // ---- Layout --------------------------------------------------------------------------------
    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Column {
                Layout.fillWidth: true
                Layout.margins: 24
                Layout.bottomMargin: 14
                spacing: 4
                Text { text: "Profile & privacy"; color: Theme.onSurface; font: Theme.headlineSmall }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: "Manage your details and choose what other people can see."
                    color: Theme.onSurfaceVariant
                    font: Theme.bodySmall
                }
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.outlineVariant }

            SmoothScroll {
                id: scroll
                Layout.fillWidth: true
                Layout.fillHeight: true
                reduceMotion: page.reduceMotion
                contentHeight: bodyColumn.implicitHeight + 48
                ColumnLayout {
                    id: bodyColumn
                    x: 24
                    y: 24
                    width: scroll.width - 48
                    spacing: 12

                    RowLayout {
                        Layout.fillWidth: true
                        Text { Layout.fillWidth: true; text: "Profile information"; color: Theme.onSurface; font: Theme.titleMedium }
                        WorkspaceButton {
                            objectName: "settings-edit-profile"
                            variant: "outlined"
                            iconName: "note_edit"
                            text: "Edit profile"
                            enabled: !page.settings.saving
                            onClicked: page.showDialog(editDialog, {})
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 24
                        ColumnLayout {
                            Layout.alignment: Qt.AlignTop
                            spacing: 6
                            Avatar { objectName: "settings-profile-avatar"; size: 84 }
                            WorkspaceButton {
                                objectName: "settings-change-photo"
                                variant: "text"
                                text: "Change photo"
                                enabled: !page.settings.saving
                                onClicked: page.settings.choosePhoto(page)
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            spacing: 0
                            ProfileRow { objectName: "settings-row-display-name"; label: "Display name"; value: page.draft.displayLabel }
                            ProfileRow { objectName: "settings-row-account-name"; label: "Account name"; value: page.draft.accountName }
                            ProfileRow { objectName: "settings-row-job-title"; label: "Job title"; value: page.draft.jobTitle }
                            ProfileRow { objectName: "settings-row-company"; label: "Company"; value: page.draft.company }
                            ProfileRow { objectName: "settings-row-account-email"; label: "Account email"; value: page.draft.accountEmail }
                            ProfileRow { objectName: "settings-row-phone"; label: "Phone"; value: page.draft.phone }
                            ProfileRow { objectName: "settings-row-location"; label: "Location"; value: page.draft.location }
                            ProfileRow { objectName: "settings-row-time-zone"; label: "Time zone"; value: page.draft.timeZone }
                        }
                    }
                    Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.outlineVariant }
                    Text { Layout.topMargin: 6; text: "Privacy controls"; color: Theme.onSurface; font: Theme.titleMedium }
                    Rectangle {
                        objectName: "settings-visibility-summary"
                        Layout.fillWidth: true
                        implicitHeight: summary.implicitHeight + 32
                        radius: 10
                        color: Theme.surfaceContainerLow
                        border.color: Theme.outlineVariant
                        ColumnLayout {
                            id: summary
                            x: 16
                            y: 16
                            width: parent.width - 32
                            spacing: 12
                            Text { text: "Profile visibility"; color: Theme.onSurface; font: Theme.titleSmall }
                            VisibilityEntry { objectName: "settings-summary-contacts"; icon: "person"; audience: "Contacts only"; details: page.settings.contactsSummary }
                            VisibilityEntry { objectName: "settings-summary-shared-teams"; icon: "groups"; audience: "Shared teams"; details: page.settings.sharedTeamsSummary }
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        ScopeRow { label: "Email visibility"; detail: "email"; allowed: ["nobody", "contacts"] }
                        ScopeRow { label: "Phone visibility"; detail: "phone"; allowed: ["nobody", "contacts"] }
                        ScopeRow { label: "Location visibility"; detail: "location" }
                        ScopeRow { label: "Local time visibility"; detail: "localTime" }
                        ToggleRow { label: "Show current online status"; detail: "onlineStatus" }
                        ScopeRow { label: "Shared Jobs visibility"; detail: "sharedJobs" }
                        ToggleRow { label: "Allow team members to view activity"; detail: "activity" }
                    }
                    Loader {
                        Layout.fillWidth: true
                        Layout.topMargin: 24
                        active: !page.railBeside
                        visible: active
                        sourceComponent: ProfileRailContent { objectName: "settings-profile-rail-inline" }
                    }
                }
            }

            // The save bar, while there is something to save.
            Rectangle {
                objectName: "settings-save-bar"
                visible: page.settings.dirty || page.settings.saving
                Layout.fillWidth: true
                implicitHeight: visible ? saveRow.implicitHeight + 24 : 0
                color: Theme.surface
                Rectangle { width: parent.width; height: 1; color: Theme.outlineVariant }
                RowLayout {
                    id: saveRow
                    x: 24
                    y: 12
                    width: parent.width - 48
                    spacing: 12
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "settings-save-status"
                        Accessible.role: Accessible.AlertMessage
                        text: page.settings.saving ? "Saving changes..." : "Unsaved changes"
                        color: Theme.onSurfaceVariant
                        font: Theme.bodyMedium
                    }
                    WorkspaceButton {
                        objectName: "settings-cancel-changes"
                        variant: "text"
                        text: "Cancel"
                        enabled: !page.settings.saving
                        onClicked: page.settings.cancelChanges()
                    }
                    WorkspaceButton {
                        objectName: "settings-save-changes"
                        text: page.settings.saving ? "Saving..." : "Save changes"
                        enabled: !page.settings.saving
                        onClicked: page.settings.save()
                    }
                }
            }
            Text {
                objectName: "settings-changes-saved"
                visible: page.settings.savedNotice && !page.settings.dirty
                Layout.margins: 12
                Layout.leftMargin: 24
                Accessible.role: Accessible.AlertMessage
                text: "Changes saved"
                color: Theme.primary
                font: Theme.labelLarge
            }
        }

        Rectangle {
            visible: page.railBeside
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Theme.outlineVariant
        }
        WorkspaceResizablePanel {
            objectName: "settings-information"
            visible: page.railBeside
            Layout.fillHeight: true
            panelId: "settings-information"
            defaultWidth: 310
            minWidth: 260
            maxWidth: 460
            open: page.railBeside
            reduceMotion: page.reduceMotion
            SmoothScroll {
                id: railScroll
                anchors.fill: parent
                reduceMotion: page.reduceMotion
                contentHeight: railContent.implicitHeight + 40
                ProfileRailContent {
                    id: railContent
                    objectName: "settings-profile-rail"
                    x: 20
                    y: 20
                    width: railScroll.width - 40
                }
            }
        }
    }

    // ---- Dialogs -------------------------------------------------------------------------------
    Component {
        id: editDialog
        // Qt 6.4's qmllint cannot see the file's ids inside a component.
        EditProfileDialog { settings: page.settings } // qmllint disable unqualified
    }
    Component {
        id: previewDialog
        WorkspaceDialog {
            id: preview
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property ProfilePrivacyPage outerPage: page // qmllint disable unqualified
            objectName: "settings-preview-dialog"
            title: "Contact profile preview"
            dialogWidth: 500
            readonly property var facts: preview.outerPage.settings.preview()
            Avatar { size: 68 }
            Text { width: parent.width; text: preview.facts.name; textFormat: Text.PlainText; wrapMode: Text.Wrap; color: Theme.onSurface; font: Theme.titleLarge }
            Text {
                width: parent.width
                visible: preview.facts.line !== ""
                text: preview.facts.line
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
                font: Theme.bodyMedium
            }
            ColumnLayout {
                width: parent.width
                spacing: 0
                Repeater {
                    model: preview.facts.rows
                    delegate: ProfileRow {
                        required property var modelData
                        objectName: "settings-preview-" + modelData.label
                        label: modelData.label
                        value: modelData.value
                    }
                }
            }
            actions: [
                WorkspaceButton { objectName: "settings-preview-close"; text: "Close"; onClicked: preview.done(true) }
            ]
        }
    }
    Component {
        id: blockedDialog
        WorkspaceDialog {
            id: blocked
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property ProfilePrivacyPage outerPage: page // qmllint disable unqualified
            objectName: "settings-blocked-dialog"
            title: "Blocked people"
            dialogWidth: 460
            WorkspaceText {
                visible: blocked.outerPage.settings.blockedPeople.count === 0
                width: parent.width
                text: "You have no contacts to manage."
            }
            Column {
                width: parent.width
                Repeater {
                    model: blocked.outerPage.settings.blockedPeople
                    delegate: Item {
                        id: person
                        // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                        readonly property ProfilePrivacyPage outerPage: page // qmllint disable unqualified
                        required property string recordId
                        required property string name
                        required property string email
                        required property bool blocked
                        width: parent.width
                        height: Math.max(52, who.implicitHeight + 12)
                        Column {
                            id: who
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - toggle.width - 12
                            WorkspaceLabel { width: parent.width; text: person.name; font: Theme.bodyLarge; elide: Text.ElideRight }
                            WorkspaceLabel { width: parent.width; text: person.email; font: Theme.bodySmall; color: Theme.onSurfaceVariant; elide: Text.ElideRight }
                        }
                        Switch {
                            id: toggle
                            objectName: "settings-block-" + person.recordId
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            Accessible.name: "Block " + person.name
                            checked: person.blocked
                            onToggled: person.outerPage.settings.setBlocked(person.recordId, checked)
                        }
                    }
                }
            }
            actions: [
                WorkspaceButton { objectName: "settings-blocked-done"; text: "Done"; onClicked: blocked.done(true) }
            ]
        }
    }
}
