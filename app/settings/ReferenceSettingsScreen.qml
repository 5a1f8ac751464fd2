import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The Settings page: the rail of sections (or, in narrow windows, a section menu) beside the
// body of the selected section. The screen state holds the section, the rail's search and
// groups, and the profile draft; this file holds layout only.
Item {
    id: screen
    objectName: "referenceSettingsScreen"
    property PellivaneState state: null

    readonly property real scaleFactor: Theme.textScale > 0 ? Theme.textScale : 1
    readonly property var layoutFacts: settingsState.layout(width, scaleFactor)
    readonly property bool wide: layoutFacts.wide
    readonly property bool profileRailBeside: layoutFacts.profileRailBeside
    readonly property bool reduceMotion: state ? state.settings.reduceMotion : false

    ReferenceSettingsScreenState {
        id: settingsState
        state: screen.state
        active: screen.visible
        onNotice: (text) => noticeBar.show(text, 4000)
        onDiscardQuestion: {
            const d = screen.showDialog(discardDialog, {})
            if (!d) settingsState.answerDiscard(false)
            else d.finished.connect(function(result) { settingsState.answerDiscard(result === true) })
        }
    }

    function showDialog(component, properties) {
        return WorkspaceDialogs.showWorkspaceDialog(component, screen, properties || {})
    }

    Rectangle { anchors.fill: parent; color: Theme.surface }

    // ---- Wide: the rail beside the body ----------------------------------------------------
    SettingsNavigationRail {
        id: rail
        visible: screen.wide
        width: screen.layoutFacts.railWidth
        height: parent.height
        settings: settingsState
        reduceMotion: screen.reduceMotion
    }
    Rectangle {
        visible: screen.wide
        x: rail.width
        width: 1
        height: parent.height
        color: Theme.outlineVariant
    }

    // ---- Narrow: the section menu above the body -------------------------------------------
    Item {
        id: menuBar
        visible: !screen.wide
        width: parent.width
        height: visible ? menu.height + 24 : 0
        WorkspaceComboBox {
            id: menu
            // Rebuilt after every choice, so a refused change shows the section again.
            objectName: "settings-section-" + settingsState.section + ":" + settingsState.sectionMenuRevision
            x: 16
            y: 12
            width: parent.width - 32
            enabled: !settingsState.saving
            Accessible.name: "Settings section"
            textRole: "text"
            valueRole: "value"
            model: settingsState.sectionMenu
            // Read from the state: the box finds values only once its list is loaded, after
            // a binding to indexOfValue has already given none.
            currentIndex: settingsState.sectionMenuIndex
            onActivated: (index) => settingsState.chooseFromMenu(settingsState.sectionMenu[index].value)
        }
    }
    Rectangle {
        visible: !screen.wide
        y: menuBar.height
        width: parent.width
        height: 1
        color: Theme.outlineVariant
    }

    // ---- The body of the selected section --------------------------------------------------
    WorkspacePageTransition {
        id: body
        objectName: "settings-page-transition"
        x: screen.wide ? rail.width + 1 : 0
        y: screen.wide ? 0 : menuBar.height + 1
        width: parent.width - x
        height: parent.height - y
        transitionKey: settingsState.section
        reduceMotion: screen.reduceMotion
        offset: 5
        beginOpacity: 0.82

        Loader {
            id: content
            objectName: "settings-content-" + settingsState.section
            anchors.fill: parent
            // Every change of section builds the new body from scratch.
            sourceComponent: {
                const s = settingsState.section
                if (settingsState.assistantSection !== "") return assistantPage
                if (s.startsWith("storage-")) return storagePage
                if (s === "profile") return profilePage
                return preferencePage
            }
        }
    }

    Component {
        id: storagePage
        DataStorageSettingsPage {
            id: storagePageItem
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property ReferenceSettingsScreen outerScreen: screen // qmllint disable unqualified
            readonly property ReferenceSettingsScreenState outerSettingsState: settingsState // qmllint disable unqualified
            state: storagePageItem.outerScreen.state
            navigationId: storagePageItem.outerSettingsState.section
            reduceMotion: storagePageItem.outerScreen.reduceMotion
        }
    }
    Component {
        id: assistantPage
        AssistantSettingsPage {
            id: assistantPageItem
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property ReferenceSettingsScreen outerScreen: screen // qmllint disable unqualified
            readonly property ReferenceSettingsScreenState outerSettingsState: settingsState // qmllint disable unqualified
            state: assistantPageItem.outerScreen.state
            section: assistantPageItem.outerSettingsState.assistantSection
            reduceMotion: assistantPageItem.outerScreen.reduceMotion
            onOpenTerms: assistantPageItem.outerSettingsState.selectSection("terms")
        }
    }
    Component {
        id: profilePage
        ProfilePrivacyPage {
            id: profilePageItem
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property ReferenceSettingsScreen outerScreen: screen // qmllint disable unqualified
            readonly property ReferenceSettingsScreenState outerSettingsState: settingsState // qmllint disable unqualified
            settings: profilePageItem.outerSettingsState
            host: profilePageItem.outerScreen
            railBeside: profilePageItem.outerScreen.profileRailBeside && profilePageItem.outerScreen.wide
            reduceMotion: profilePageItem.outerScreen.reduceMotion
        }
    }
    Component {
        id: preferencePage
        SettingsPreferencePage {
            id: preferencePageItem
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property ReferenceSettingsScreen outerScreen: screen // qmllint disable unqualified
            readonly property ReferenceSettingsScreenState outerSettingsState: settingsState // qmllint disable unqualified
            settings: preferencePageItem.outerSettingsState
            state: preferencePageItem.outerScreen.state
            section: preferencePageItem.outerSettingsState.section
        }
    }

    Component {
        id: discardDialog
        WorkspaceDialog {
            id: dialog
            objectName: "settings-discard-dialog"
            title: "Discard unsaved changes?"
            dialogWidth: 440
            WorkspaceText {
                width: parent.width
                wrapMode: Text.Wrap
                text: "Your profile and privacy changes have not been saved."
            }
            actions: [
                WorkspaceButton { objectName: "settings-keep-editing"; variant: "text"; text: "Keep editing"; onClicked: dialog.done(false) },
                WorkspaceButton { objectName: "settings-discard-changes"; text: "Discard changes"; onClicked: dialog.done(true) }
            ]
        }
    }

    MessageBar { id: noticeBar; objectName: "settings-message-bar" }
}
