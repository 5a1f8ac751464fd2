import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The frame of the preference pages (title, description, a scrolling body of limited width)
// and the bodies of Appearance, Accessibility, Notifications, Collaboration, Security and the
// Terms of Service. Every control writes the workspace at once; there is no draft here.
Item {
    id: page
    objectName: "settings-preference-" + section
    required property ReferenceSettingsScreenState settings
    required property PellivaneState state
    required property string section

    readonly property var titles: ({
        appearance: ["Appearance", "Choose how Brelt looks and behaves on this device."],
        accessibility: ["Accessibility", "Adjust text, contrast, motion and navigation support."],
        notifications: ["Notifications", "Control the updates that appear in your Inbox."],
        collaboration: ["Collaboration", "Manage team, contact and connection preferences."],
        security: ["Security", "Review account access and local security."],
        terms: ["Terms of Service", "Read the terms that apply when you use Brelt."]
    })
    readonly property var heading: titles[section] || ["", ""]

    // ---- Pieces --------------------------------------------------------------------------------
    component SimpleSection: ColumnLayout {
        id: simple
        property string title
        default property alias children: inner.data
        Layout.fillWidth: true
        spacing: 0
        Text { Layout.bottomMargin: 18; text: simple.title; color: Theme.onSurface; font: Theme.titleMedium }
        ColumnLayout { id: inner; Layout.fillWidth: true; spacing: 0 }
    }
    component ChoiceRow: ColumnLayout {
        id: choice
        property string label
        property string current
        property var values: []
        property string key
        signal chosen(string value)
        Layout.fillWidth: true
        Layout.bottomMargin: 20
        spacing: 10
        Text { text: choice.label; color: Theme.onSurface; font: Theme.titleSmall }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: choice.values
                delegate: Button {
                    id: chip
                    // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                    readonly property ChoiceRow outerChoice: choice // qmllint disable unqualified
                    readonly property SettingsPreferencePage outerPage: page // qmllint disable unqualified
                    required property string modelData
                    objectName: "settings-" + chip.outerChoice.key + "-" + modelData
                    readonly property bool selected: modelData === chip.outerChoice.current
                    text: chip.outerPage.settings.titleCase(modelData)
                    checkable: false
                    Accessible.role: Accessible.RadioButton
                    Accessible.checked: selected
                    leftPadding: 14
                    rightPadding: 14
                    implicitHeight: Math.max(34, chipLabel.implicitHeight + 14)
                    background: Rectangle {
                        radius: 8
                        color: chip.selected ? Theme.secondaryContainer : "transparent"
                        border.width: chip.activeFocus ? 2 : 1
                        border.color: chip.activeFocus ? Theme.primary : Theme.outlineVariant
                    }
                    contentItem: Text {
                        id: chipLabel
                        text: (chip.selected ? "✓ " : "") + chip.text
                        color: chip.selected ? Theme.onSecondaryContainer : Theme.onSurface
                        font: Theme.labelLarge
                    }
                    onClicked: chip.outerChoice.chosen(modelData)
                }
            }
        }
    }
    component SwitchRow: Item {
        id: switchRow
        property string label
        property string caption
        property bool on
        property string key
        signal changed(bool on)
        Layout.fillWidth: true
        implicitHeight: Math.max(56, texts.implicitHeight + 20)
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - toggle.width - 16
            spacing: 2
            Text { width: parent.width; wrapMode: Text.Wrap; text: switchRow.label; color: Theme.onSurface; font: Theme.bodyLarge }
            Text { width: parent.width; wrapMode: Text.Wrap; text: switchRow.caption; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
        }
        Switch {
            id: toggle
            objectName: "settings-switch-" + switchRow.key
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: switchRow.label
            checked: switchRow.on
            onToggled: switchRow.changed(checked)
        }
    }
    component InfoRow: Item {
        id: info
        property string icon
        property string label
        property string caption
        property bool check: false
        Layout.fillWidth: true
        implicitHeight: Math.max(56, infoTexts.implicitHeight + 20)
        WorkspaceIcon { id: infoIcon; anchors.verticalCenter: parent.verticalCenter; width: 20; height: 20; name: info.icon; color: Theme.primary }
        Column {
            id: infoTexts
            anchors.left: infoIcon.right
            anchors.leftMargin: 14
            anchors.right: checkMark.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text { width: parent.width; wrapMode: Text.Wrap; text: info.label; color: Theme.onSurface; font: Theme.bodyLarge }
            Text { width: parent.width; wrapMode: Text.Wrap; text: info.caption; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
        }
        WorkspaceIcon {
            id: checkMark
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: info.check ? 20 : 0
            height: 20
            visible: info.check
            name: "check"
            color: Theme.primary
        }
    }
    component ProfileRow: RowLayout {
        id: profileRow
        property string label
        property string value
        Layout.fillWidth: true
        Layout.bottomMargin: 13
        // The label column grows with the text, and a label breaks between words only.
        Text { Layout.preferredWidth: 95 * Theme.textScale; Layout.alignment: Qt.AlignTop; text: profileRow.label; wrapMode: Text.WordWrap; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
        Text { Layout.fillWidth: true; text: profileRow.value; wrapMode: Text.Wrap; color: Theme.onSurface; font.pointSize: 14 * 0.75 * Theme.textScale; font.weight: Font.Medium }
    }
    component Divider: Rectangle { Layout.fillWidth: true; Layout.topMargin: 8; Layout.bottomMargin: 8; Layout.preferredHeight: 1; color: Theme.outlineVariant }

    // ---- Frame ---------------------------------------------------------------------------------
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Column {
            Layout.fillWidth: true
            Layout.margins: 24
            Layout.bottomMargin: 14
            spacing: 4
            Text { objectName: "settings-page-title"; text: page.heading[0]; color: Theme.onSurface; font: Theme.headlineSmall }
            Text { width: parent.width; wrapMode: Text.Wrap; text: page.heading[1]; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.outlineVariant }
        SmoothScroll {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            reduceMotion: page.state ? page.state.settings.reduceMotion : false
            contentHeight: widthBox.height + 48
            Item {
                id: widthBox
                objectName: "settings-preference-content-width"
                x: 24
                y: 24
                width: Math.min(scroll.width - 48, page.section === "terms" ? 1120 : 760)
                height: bodyLoader.height
                Loader {
                    id: bodyLoader
                    width: parent.width
                    sourceComponent: ({
                        appearance: appearanceBody, accessibility: accessibilityBody,
                        notifications: notificationsBody, collaboration: collaborationBody,
                        security: securityBody, terms: termsBody
                    })[page.section] || null
                }
            }
        }
    }

    // ---- Bodies --------------------------------------------------------------------------------
    Component {
        id: appearanceBody
        SimpleSection {
            id: appearanceBodyItem
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property SettingsPreferencePage outerPage: page // qmllint disable unqualified
            title: "Application appearance"
            Rectangle {
                objectName: "settings-style-card"
                Layout.fillWidth: true
                implicitHeight: styleColumn.implicitHeight + 40
                radius: 14
                color: Theme.surfaceContainerLow
                border.color: Theme.outlineVariant
                ColumnLayout {
                    id: styleColumn
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 10
                    Text { Layout.fillWidth: true; wrapMode: Text.Wrap; text: "A little more room to think."; color: Theme.onSurface; font: Theme.headlineSmall }
                    Text {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: "Brelt style pairs warm ivory surfaces, a terracotta accent and quieter headings. Your workspace stays familiar."
                        color: Theme.onSurfaceVariant
                        font: Theme.bodyMedium
                    }
                    WorkspaceButton {
                        objectName: "settings-use-brelt-style"
                        iconName: "sparkles"
                        text: "Use Brelt style"
                        onClicked: appearanceBodyItem.outerPage.settings.useBreltStyle()
                    }
                }
            }
            Item { Layout.preferredHeight: 24 }
            ChoiceRow {
                label: "Theme"
                key: "theme"
                current: appearanceBodyItem.outerPage.state.settings.theme
                values: ["light", "dark", "system", "plum", "midnight", "warm"]
                onChosen: (value) => appearanceBodyItem.outerPage.settings.setTheme(value)
            }
            ChoiceRow {
                label: "Accent colour"
                key: "accent"
                current: appearanceBodyItem.outerPage.state.settings.accent
                values: ["terracotta", "forest", "ocean", "violet", "coral", "amber", "rose"]
                onChosen: (value) => appearanceBodyItem.outerPage.settings.setAccent(value)
            }
            Text { Layout.topMargin: 12; Layout.bottomMargin: 8; text: "Schedule hours"; color: Theme.onSurface; font: Theme.titleSmall }
            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Text { text: "Start time"; color: Theme.onSurfaceVariant; font: Theme.labelMedium }
                    WorkspaceComboBox {
                        objectName: "schedule-start-" + appearanceBodyItem.outerPage.state.settings.scheduleStartHour
                        Layout.fillWidth: true
                        Accessible.name: "Start time"
                        model: Array.from({ length: 23 }, (_, h) => appearanceBodyItem.outerPage.settings.hourLabel(h))
                        currentIndex: appearanceBodyItem.outerPage.state.settings.scheduleStartHour
                        onActivated: (index) => appearanceBodyItem.outerPage.settings.setScheduleStart(index)
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Text { text: "End time"; color: Theme.onSurfaceVariant; font: Theme.labelMedium }
                    WorkspaceComboBox {
                        readonly property int first: appearanceBodyItem.outerPage.state.settings.scheduleStartHour + 1
                        objectName: "schedule-end-" + appearanceBodyItem.outerPage.state.settings.scheduleStartHour + "-" + appearanceBodyItem.outerPage.state.settings.scheduleEndHour
                        Layout.fillWidth: true
                        Accessible.name: "End time"
                        model: Array.from({ length: 24 - first }, (_, i) => appearanceBodyItem.outerPage.settings.hourLabel(first + i))
                        currentIndex: appearanceBodyItem.outerPage.state.settings.scheduleEndHour - first
                        onActivated: (index) => appearanceBodyItem.outerPage.settings.setScheduleEnd(first + index)
                    }
                }
            }
            Item { Layout.preferredHeight: 12 }
            SwitchRow {
                key: "compact"
                label: "Compact spacing"
                caption: "Fit more information on screen."
                on: appearanceBodyItem.outerPage.state.settings.compact
                onChanged: (on) => appearanceBodyItem.outerPage.settings.setCompact(on)
            }
            SwitchRow {
                key: "reduce-motion"
                label: "Reduce motion"
                caption: "Use immediate transitions and calmer feedback."
                on: appearanceBodyItem.outerPage.state.settings.reduceMotion
                onChanged: (on) => appearanceBodyItem.outerPage.settings.setReduceMotion(on)
            }
        }
    }
    Component {
        id: accessibilityBody
        SimpleSection {
            id: accessibilityBodyItem
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property SettingsPreferencePage outerPage: page // qmllint disable unqualified
            title: "Accessibility preferences"
            Text { text: "Text size"; color: Theme.onSurfaceVariant; font: Theme.labelMedium }
            WorkspaceComboBox {
                readonly property var scales: [1.0, 1.25, 1.5, 1.75, 2.0]
                objectName: "settings-text-size"
                Layout.preferredWidth: 240
                Accessible.name: "Text size"
                model: scales.map(v => Math.round(v * 100) + "%")
                currentIndex: {
                    const i = scales.indexOf(accessibilityBodyItem.outerPage.state.settings.textScale)
                    return i
                }
                displayText: Math.round(accessibilityBodyItem.outerPage.state.settings.textScale * 100) + "%"
                onActivated: (index) => accessibilityBodyItem.outerPage.settings.setTextScale(scales[index])
            }
            Item { Layout.preferredHeight: 12 }
            SwitchRow {
                key: "high-contrast"
                label: "High contrast"
                caption: "Increase separation between text, controls and page surfaces."
                on: accessibilityBodyItem.outerPage.state.settings.highContrast
                onChanged: (on) => accessibilityBodyItem.outerPage.settings.setHighContrast(on)
            }
            SwitchRow {
                key: "reduce-motion"
                label: "Reduce motion"
                caption: "Remove animated transitions and use calmer feedback."
                on: accessibilityBodyItem.outerPage.state.settings.reduceMotion
                onChanged: (on) => accessibilityBodyItem.outerPage.settings.setReduceMotion(on)
            }
            Divider {}
            InfoRow { icon: "visibility"; label: "Screen-reader descriptions"; caption: "Important controls, statuses and navigation destinations include spoken labels."; check: true }
            InfoRow { icon: "keyboard"; label: "Keyboard navigation"; caption: "Use Tab and Shift+Tab to move, Enter or Space to activate, and Escape to close dialogs."; check: true }
            InfoRow { icon: "settings"; label: "Windows accessibility settings"; caption: "Brelt also follows the Windows animation and high-contrast preferences when enabled." }
        }
    }
    Component {
        id: notificationsBody
        SimpleSection {
            id: notificationsBodyItem
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property SettingsPreferencePage outerPage: page // qmllint disable unqualified
            title: "Notification preferences"
            SwitchRow {
                key: "reminders"
                label: "Schedule reminders"
                caption: "Receive reminders before planned sessions."
                on: notificationsBodyItem.outerPage.state.settings.scheduleReminders
                onChanged: (on) => notificationsBodyItem.outerPage.settings.setReminders(on)
            }
            SwitchRow {
                key: "team-updates"
                label: "Team updates"
                caption: "Messages, files and team invitations."
                on: notificationsBodyItem.outerPage.state.settings.teamNotifications
                onChanged: (on) => notificationsBodyItem.outerPage.settings.setTeamUpdates(on)
            }
            SwitchRow {
                key: "job-updates"
                label: "Job changes"
                caption: "Progress, deadlines and completed work."
                on: notificationsBodyItem.outerPage.state.settings.jobNotifications
                onChanged: (on) => notificationsBodyItem.outerPage.settings.setJobUpdates(on)
            }
        }
    }
    Component {
        id: collaborationBody
        SimpleSection {
            id: collaborationBodyItem
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property SettingsPreferencePage outerPage: page // qmllint disable unqualified
            title: "Workspace collaboration"
            ProfileRow { objectName: "settings-collaboration-contacts"; label: "Contacts"; value: String(collaborationBodyItem.outerPage.settings.collaboration.contacts) }
            ProfileRow { objectName: "settings-collaboration-teams"; label: "Teams"; value: String(collaborationBodyItem.outerPage.settings.collaboration.teams) }
            ProfileRow { objectName: "settings-collaboration-privacy"; label: "Default schedule privacy"; value: collaborationBodyItem.outerPage.settings.collaboration.privacy }
            WorkspaceButton {
                objectName: "settings-check-connection"
                Layout.topMargin: 12
                variant: "outlined"
                iconName: "restart"
                text: "Check connection"
                onClicked: collaborationBodyItem.outerPage.settings.checkConnection()
            }
        }
    }
    Component {
        id: securityBody
        SimpleSection {
            id: securityBodyItem
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property SettingsPreferencePage outerPage: page // qmllint disable unqualified
            title: "Account security"
            InfoRow { icon: "verified"; label: "Credentials stay outside the installer"; caption: "Brelt stores account access on this device and never bundles API keys." }
            Divider {}
            Item {
                Layout.fillWidth: true
                implicitHeight: Math.max(56, logOutText.implicitHeight + 20)
                WorkspaceIcon { id: logOutIcon; anchors.verticalCenter: parent.verticalCenter; width: 20; height: 20; name: "arrow_back"; color: Theme.primary }
                Text {
                    id: logOutText
                    anchors.left: logOutIcon.right
                    anchors.leftMargin: 14
                    anchors.right: logOut.left
                    anchors.verticalCenter: parent.verticalCenter
                    wrapMode: Text.Wrap
                    text: "Log out on this device"
                    color: Theme.onSurface
                    font: Theme.bodyLarge
                }
                WorkspaceButton {
                    id: logOut
                    objectName: "settings-log-out"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    variant: "outlined"
                    text: "Log out"
                    onClicked: securityBodyItem.outerPage.settings.logOut()
                }
            }
        }
    }
    Component {
        id: termsBody
        // Qt 6.4's qmllint cannot see the file's ids inside a component.
        TermsOfService { settings: page.settings } // qmllint disable unqualified
    }
}
