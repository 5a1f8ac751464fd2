import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The People page: the directory of the user's contacts beside (or above) the profile of the
// selected one. Which contacts show, which is selected and everything the profile says come
// from the screen state; this file lays them out and opens the dialogs.
Item {
    id: screen
    objectName: "contactsScreen"

    property PellivaneState state: null
    property ThemeData theme: Theme

    readonly property bool wide: width >= 820
    readonly property color connectedGreen: "#167A5D"
    readonly property color pendingAmber: "#C08A35"

    ContactsScreenState {
        id: people
        state: screen.state
    }

    function afterwards(dialog, step) {
        if (dialog) dialog["finished"].connect(step)
        else step(undefined)
    }
    function addPerson() {
        afterwards(ContactDialogs.showContactRequestComposer(screen, screen.state), () => people.refreshNow())
    }
    function showContactRequests() {
        WorkspaceDialogs.showWorkspaceDialog(requestsDialog, screen, {})
    }
    function openConversation(contactId) {
        ConversationDialogs.showContactConversation(screen, screen.state, contactId)
    }
    function sendJob(contactId) {
        ContactDialogs.showSendContactJob(screen, screen.state, contactId)
    }
    function showInvitationCode(contactId) {
        ContactDialogs.showContactInvitationCode(screen, screen.state, contactId)
    }
    function editContact(contactId, name) {
        afterwards(WorkspaceDialogs.showWorkspaceDialog(editDialog, screen, { contactId: contactId, startName: name }),
                   (result) => { if (result !== undefined && result !== null) people.renameContact(contactId, result) })
    }
    function removeContact(contactId, name) {
        afterwards(WorkspaceDialogs.showWorkspaceDialog(removeDialog, screen, { contactName: name }),
                   (result) => { if (result === true) people.removeContact(contactId) })
    }

    Rectangle { anchors.fill: parent; color: screen.theme.surface }

    GridLayout {
        anchors.fill: parent
        columns: screen.wide ? 3 : 1
        rowSpacing: 0
        columnSpacing: 0

        // ---- Directory ----
        Item {
            id: directoryPane
            objectName: "contactsDirectory"
            Layout.preferredWidth: screen.wide ? 294 : -1
            Layout.fillWidth: !screen.wide
            Layout.preferredHeight: screen.wide ? -1 : 270
            Layout.fillHeight: screen.wide
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 36
                    WorkspaceButton {
                        objectName: "contactsAddPerson"
                        text: "Add person"
                        iconName: "add"
                        // As wide as its words at any text size.
                        Layout.preferredWidth: Math.max(115, implicitWidth)
                        Layout.preferredHeight: Math.max(36, implicitHeight)
                        onClicked: screen.addPerson()
                    }
                    Item { Layout.fillWidth: true }
                    WorkspaceIconButton {
                        id: filterButton
                        objectName: "contactsFilter"
                        iconName: "menu"
                        tooltip: "Filter people"
                        implicitWidth: 36
                        implicitHeight: 36
                        onClicked: filterMenu.popup(filterButton, 0, filterButton.height)
                        Rectangle {
                            anchors.fill: parent
                            color: "transparent"
                            radius: 6
                            border.width: 1
                            border.color: screen.theme.outlineVariant
                        }
                        Menu {
                            id: filterMenu
                            MenuItem {
                                objectName: "contactsFilter-all"
                                text: "All people"
                                checkable: true
                                checked: people.filter === "all"
                                onTriggered: people.filter = "all"
                            }
                            MenuItem {
                                objectName: "contactsFilter-connected"
                                text: "Connected"
                                checkable: true
                                checked: people.filter === "connected"
                                onTriggered: people.filter = "connected"
                            }
                        }
                    }
                }
                Item { Layout.preferredHeight: 18 }
                WorkspaceTextField {
                    objectName: "contactsSearch"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 36
                    leftPadding: 34
                    placeholderText: "Search people…"
                    text: people.searchText
                    onTextEdited: people.searchText = text
                    WorkspaceIcon {
                        name: "search"
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        color: screen.theme.onSurfaceVariant
                    }
                }
                Rectangle {
                    objectName: "contactsRequestsRow"
                    visible: people.requestsText !== ""
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    Layout.preferredHeight: 44
                    radius: 8
                    color: Qt.rgba(screen.theme.primaryContainer.r, screen.theme.primaryContainer.g,
                                   screen.theme.primaryContainer.b, 0.42)
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 4
                        spacing: 8
                        WorkspaceIcon { name: "person"; color: screen.theme.onPrimaryContainer; width: 18; height: 18 }
                        Text {
                            objectName: "contactsRequestsText"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            text: people.requestsText
                            color: screen.theme.onPrimaryContainer
                            font: screen.theme.labelLarge
                        }
                        WorkspaceButton {
                            objectName: "contactsReviewRequests"
                            variant: "text"
                            text: "Review"
                            onClicked: screen.showContactRequests()
                        }
                    }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.topMargin: 12
                    ListView {
                        highlightFollowsCurrentItem: false
                        id: directoryList
                        objectName: "contactsList"
                        anchors.fill: parent
                        clip: true
                        spacing: 2
                        model: people.directory
                        delegate: Rectangle {
                            id: contactRow
                            required property string recordId
                            required property string name
                            required property string detail
                            required property bool connected
                            required property bool selected
                            objectName: "contactRow-" + recordId
                            width: ListView.view.width
                            height: 56
                            radius: 8
                            color: selected ? Qt.rgba(screen.theme.primaryContainer.r, screen.theme.primaryContainer.g, // qmllint disable unqualified
                                                      screen.theme.primaryContainer.b, 0.48) : "transparent"
                            Accessible.role: Accessible.ListItem
                            Accessible.name: name
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 8
                                anchors.rightMargin: 10
                                spacing: 10
                                ContactPersonAvatar { size: 38 }
                                Column {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Text {
                                        width: parent.width
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        text: contactRow.name
                                        color: screen.theme.onSurface // qmllint disable unqualified
                                        font.family: screen.theme.bodyMedium.family // qmllint disable unqualified
                                        font.pixelSize: screen.theme.bodyMedium.pixelSize // qmllint disable unqualified
                                        font.weight: Font.Bold
                                    }
                                    Text {
                                        objectName: "contactRowDetail-" + contactRow.recordId
                                        width: parent.width
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        text: contactRow.detail
                                        color: screen.theme.onSurfaceVariant // qmllint disable unqualified
                                        font: screen.theme.bodySmall // qmllint disable unqualified
                                    }
                                }
                                Rectangle {
                                    width: 9
                                    height: 9
                                    radius: 4.5
                                    color: contactRow.connected ? screen.connectedGreen : screen.pendingAmber // qmllint disable unqualified
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: people.selectContact(contactRow.recordId) // qmllint disable unqualified
                            }
                        }
                    }
                    Text {
                        objectName: "contactsEmpty"
                        visible: directoryList.count === 0
                        anchors.centerIn: parent
                        width: parent.width - 24
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: people.emptyText
                        color: screen.theme.onSurfaceVariant
                        font: screen.theme.bodySmall
                    }
                }
                WorkspaceDivider { Layout.fillWidth: true }
                Text {
                    objectName: "contactsFooter"
                    Layout.topMargin: 8
                    textFormat: Text.PlainText
                    text: people.footerText
                    color: screen.theme.onSurfaceVariant
                    font: screen.theme.bodySmall
                }
            }
        }
        Rectangle {
            Layout.preferredWidth: screen.wide ? 1 : -1
            Layout.fillWidth: !screen.wide
            Layout.preferredHeight: screen.wide ? -1 : 1
            Layout.fillHeight: screen.wide
            color: screen.theme.outlineVariant
        }

        // ---- Profile side ----
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            EmptyState {
                objectName: "contactsChoosePerson"
                anchors.fill: parent
                visible: !people.profileShown
                icon: "people"
                title: "Choose a person"
                text: "Select a contact to see their shared details, Jobs, documents and activity."
            }
            ContactProfilePane {
                anchors.fill: parent
                visible: people.profileShown
                page: people
                asideShown: screen.width >= 1080
                reduceMotion: screen.state ? screen.state.settings.reduceMotion : false
                onMessageRequested: (id) => screen.openConversation(id)
                onSendJobRequested: (id) => screen.sendJob(id)
                onEditRequested: (id, name) => screen.editContact(id, name)
                onRemoveRequested: (id, name) => screen.removeContact(id, name)
                onInvitationCodeRequested: (id) => screen.showInvitationCode(id)
            }
        }
    }

    Component {
        id: requestsDialog
        ContactRequestsDialog { page: people } // qmllint disable unqualified
    }
    Component {
        id: editDialog
        WorkspaceDialog {
            id: edit
            objectName: "contactEditDialog"
            property string contactId: ""
            property string startName: ""
            title: "Edit contact details"
            dialogWidth: 420
            Component.onCompleted: { nameField.text = edit.startName; nameField.forceActiveFocus() }
            Label { text: "Display name"; font: Theme.labelLarge; color: Theme.onSurface }
            WorkspaceTextField {
                id: nameField
                objectName: "contactEditName"
                width: parent.width
                Accessible.name: "Display name"
                onAccepted: edit.done(nameField.text)
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: "Email, phone and location are shared by this contact and cannot be overwritten."
                color: Theme.onSurfaceVariant
                font: Theme.bodySmall
            }
            actions: [
                WorkspaceButton { objectName: "contactEditCancel"; variant: "text"; text: "Cancel"; onClicked: edit.done(null) },
                WorkspaceButton { objectName: "contactEditSave"; text: "Save"; onClicked: edit.done(nameField.text) }
            ]
        }
    }
    Component {
        id: removeDialog
        WorkspaceDialog {
            id: remove
            objectName: "contactRemoveDialog"
            property string contactName: ""
            title: "Remove " + contactName + "?"
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: "This removes the contact and its locally cached conversation from this device."
                color: Theme.onSurfaceVariant
                font: Theme.bodyMedium
            }
            actions: [
                WorkspaceButton { objectName: "contactRemoveCancel"; variant: "text"; text: "Cancel"; onClicked: remove.done(false) },
                WorkspaceButton { objectName: "contactRemoveConfirm"; variant: "danger"; text: "Remove"; onClicked: remove.done(true) }
            ]
        }
    }
}
