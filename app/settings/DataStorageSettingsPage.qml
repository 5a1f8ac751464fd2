import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Data & Storage: one of its three sections (Storage, Data Management, Sync & Backup) in the
// shared frame with its header, notices and right rail. The page state scans the storage
// and runs the actions, one at a time.
Item {
    id: page
    required property PellivaneState state
    // "storage-files", "storage-data-management" or "storage-sync-backup"
    required property string navigationId
    property bool reduceMotion: false
    readonly property string section: navigationId === "storage-data-management" ? "management"
                                    : navigationId === "storage-sync-backup" ? "recovery" : "storage"
    readonly property real scaleFactor: Theme.textScale > 0 ? Theme.textScale : 1
    readonly property bool railShown: width / scaleFactor >= 940
    objectName: "data-storage-" + section

    DataStorageSettingsPageState {
        id: storage
        state: page.state
        section: page.section
        active: page.visible
        onNotice: (text) => noticeBar.show(text, 4000)
    }

    function showDialog(component, properties) {
        return WorkspaceDialogs.showWorkspaceDialog(component, page, properties || {})
    }
    // Asks, and runs `then` on yes; dismissing answers no.
    function confirm(title, text, confirmLabel, destructive, then) {
        const d = showDialog(confirmDialog, { title: title, text: text, confirmLabel: confirmLabel, destructive: destructive })
        if (d) d.finished.connect(function(result) { if (result === true) then() })
    }

    // ---- Pieces --------------------------------------------------------------------------------
    component InfoCard: Rectangle {
        id: card
        property string icon: "info"
        property string title
        property string text
        default property alias extra: extraColumn.data
        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + 28
        radius: 10
        color: Theme.surfaceContainerLow
        border.color: Theme.outlineVariant
        ColumnLayout {
            id: cardColumn
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                WorkspaceIcon { Layout.preferredWidth: 18; Layout.preferredHeight: 18; Layout.alignment: Qt.AlignTop; name: card.icon; color: Theme.primary }
                Text { Layout.fillWidth: true; wrapMode: Text.Wrap; text: card.title; color: Theme.onSurface; font: Theme.titleSmall }
            }
            Text { Layout.fillWidth: true; wrapMode: Text.Wrap; lineHeight: 1.55; text: card.text; textFormat: Text.PlainText; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
            ColumnLayout { id: extraColumn; Layout.fillWidth: true }
        }
    }
    component Stat: Rectangle {
        id: stat
        property string icon
        property string label
        property string value
        width: Math.max(168, ((parent ? parent.width : 528) - 24) / 3)
        height: statColumn.implicitHeight + 28
        radius: 10
        color: Theme.surfaceContainerLow
        border.color: Theme.outlineVariant
        Column {
            id: statColumn
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 4
            WorkspaceIcon { width: 18; height: 18; name: stat.icon; color: Theme.primary }
            Text { text: stat.value; color: Theme.onSurface; font: Theme.headlineSmall }
            Text { width: parent.width; wrapMode: Text.Wrap; text: stat.label; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
        }
    }

    component FrameCards: ColumnLayout {
        id: frameCards
        // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
        readonly property DataStorageSettingsPageState outerStorage: storage // qmllint disable unqualified
        spacing: 14
        InfoCard {
            objectName: "storage-refresh-error"
            visible: frameCards.outerStorage.refreshError !== ""
            icon: "warning"
            title: "Storage could not be refreshed"
            text: frameCards.outerStorage.refreshError
        }
        Repeater {
            model: frameCards.outerStorage.notices
            delegate: InfoCard {
                required property string modelData
                icon: "info"
                title: "Storage notice"
                text: modelData
            }
        }
    }

    // ---- Frame ---------------------------------------------------------------------------------
    RowLayout {
        anchors.fill: parent
        spacing: 0
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            RowLayout {
                objectName: "data-storage-page-" + page.section
                Layout.fillWidth: true
                Layout.margins: 24
                Layout.bottomMargin: 14
                spacing: 14
                Rectangle {
                    objectName: "storage-section-icon-" + page.section
                    Layout.preferredWidth: 42
                    Layout.preferredHeight: 42
                    Layout.alignment: Qt.AlignTop
                    radius: 10
                    color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08)
                    WorkspaceIcon {
                        anchors.centerIn: parent
                        width: 21
                        height: 21
                        name: page.section === "management" ? "person" : page.section === "recovery" ? "restart" : "folder"
                        color: Theme.primary
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        objectName: "data-storage-title"
                        text: page.section === "management" ? "Data Management" : page.section === "recovery" ? "Sync & Backup" : "Storage"
                        color: Theme.onSurface
                        font: Theme.headlineSmall
                    }
                    Text {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        color: Theme.onSurfaceVariant
                        font: Theme.bodySmall
                        text: page.section === "management" ? "Understand your data and manage this device’s account records."
                            : page.section === "recovery" ? "Recover deleted Library files and earlier saved versions."
                            : "See what is stored, where it lives and what you can clear."
                    }
                }
                WorkspaceIconButton {
                    objectName: "storage-refresh"
                    iconName: "restart"
                    tooltip: "Refresh storage"
                    enabled: !storage.busy && !storage.loading
                    onClicked: storage.refresh()
                }
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.outlineVariant }
            ProgressBar {
                objectName: "storage-loading"
                Layout.fillWidth: true
                Layout.preferredHeight: 2
                visible: storage.loading
                indeterminate: true
            }
            Loader {
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: page.section === "management" ? managementContent
                               : page.section === "recovery" ? recoveryContent : storageContent
            }
        }
        Rectangle { visible: page.railShown; Layout.fillHeight: true; Layout.preferredWidth: 1; color: Theme.outlineVariant }
        WorkspaceResizablePanel {
            visible: page.railShown
            Layout.fillHeight: true
            panelId: "storage-information"
            defaultWidth: 264
            minWidth: 254
            maxWidth: 360
            open: page.railShown
            reduceMotion: page.reduceMotion
            SmoothScroll {
                id: railScroll
                anchors.fill: parent
                reduceMotion: page.reduceMotion
                contentHeight: railColumn.implicitHeight + 40
                ColumnLayout {
                    id: railColumn
                    objectName: "data-storage-right-sidebar"
                    x: 18
                    y: 20
                    width: railScroll.width - 36
                    spacing: 12
                    Text { text: "Data & Storage"; color: Theme.onSurface; font: Theme.titleMedium }
                    InfoCard { icon: "verified"; title: "You stay in control"; text: "Clearing files asks for confirmation. External originals and server copies are not silently erased." }
                    InfoCard { icon: "calendar"; title: "30-day recovery"; text: "Recoverable deletion is different from permanent erasure. Recovery copies still occupy disk space." }
                    Text { text: "Library location"; color: Theme.onSurfaceVariant; font: Theme.labelMedium }
                    TextEdit {
                        objectName: "storage-library-location"
                        Layout.fillWidth: true
                        readOnly: true
                        selectByMouse: true
                        wrapMode: Text.WrapAnywhere
                        textFormat: TextEdit.PlainText
                        text: storage.libraryPath
                        color: Theme.onSurface
                        font: Theme.bodySmall
                    }
                }
            }
        }
    }

    // ---- Storage ------------------------------------------------------------------------------
    Component {
        id: storageContent
        // Rows are built as they scroll into view; at most the shown count of them exists.
        ListView {
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property DataStorageSettingsPageState outerStorage: storage // qmllint disable unqualified
            highlightFollowsCurrentItem: false
            id: fileList
            objectName: "storage-file-list"
            clip: true
            spacing: 8
            boundsBehavior: Flickable.StopAtBounds
            model: fileList.outerStorage.files
            ScrollBar.vertical: ScrollBar {}
            header: Item {
                readonly property DataStorageSettingsPage outerPage: page // qmllint disable unqualified
                id: headerItem
                // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                readonly property ListView outerFileList: fileList // qmllint disable unqualified
                readonly property DataStorageSettingsPageState outerStorage: storage // qmllint disable unqualified
                width: headerItem.outerFileList.width
                height: fileHeader.implicitHeight + 38
                ColumnLayout {
                    id: fileHeader
                    x: 24
                    y: 24
                    width: parent.width - 48
                    spacing: 14
                    FrameCards { Layout.fillWidth: true }
                    Flow {
                        id: statsFlow
                        Layout.fillWidth: true
                        spacing: 12
                        Stat { objectName: "storage-stat-managed"; icon: "folder"; label: "Managed Library"; value: headerItem.outerStorage.managedBytes }
                        Stat { objectName: "storage-stat-recovery"; icon: "restart"; label: "Recovery copies"; value: headerItem.outerStorage.recoveryBytes }
                        Stat { objectName: "storage-stat-workspace"; icon: "description"; label: "Workspace records"; value: headerItem.outerStorage.workspaceBytes }
                    }
                    InfoCard {
                        icon: "folder"
                        title: "Your known Brelt files"
                        text: "Library files, attachments referenced in Assistant history, team files, and downloads or exports recorded by Brelt appear here. This is not a scan of your entire computer. Downloads made before this update may not have a saved record."
                    }
                    WorkspaceTextField {
                        objectName: "storage-file-search"
                        Layout.fillWidth: true
                        placeholderText: "Search files or locations…"
                        Accessible.name: "Search files or locations"
                        text: headerItem.outerStorage.search
                        onTextEdited: headerItem.outerStorage.search = text
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: ["", "library", "assistant", "downloads", "teams"]
                            delegate: Button {
                                id: chip
                                // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                                readonly property DataStorageSettingsPageState outerStorage: storage // qmllint disable unqualified
                                required property string modelData
                                objectName: "storage-filter-" + (modelData === "" ? "all" : modelData)
                                readonly property bool selected: chip.outerStorage.filter === modelData
                                text: chip.outerStorage.sourceLabel(modelData)
                                leftPadding: 12
                                rightPadding: 12
                                Accessible.role: Accessible.RadioButton
                                Accessible.checked: selected
                                background: Rectangle {
                                    radius: 8
                                    color: chip.selected ? Theme.secondaryContainer : "transparent"
                                    border.width: chip.activeFocus ? 2 : 1
                                    border.color: chip.activeFocus ? Theme.primary : Theme.outlineVariant
                                }
                                contentItem: Text { text: chip.text; color: chip.selected ? Theme.onSecondaryContainer : Theme.onSurface; font: Theme.labelLarge }
                                onClicked: chip.outerStorage.filter = modelData
                            }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Text { objectName: "storage-count-line"; Layout.fillWidth: true; wrapMode: Text.Wrap; text: headerItem.outerStorage.countLine; color: Theme.onSurfaceVariant; font: Theme.bodyMedium }
                        WorkspaceButton {
                            objectName: "storage-select-clearable"
                            variant: "text"
                            text: "Select clearable"
                            enabled: headerItem.outerStorage.canSelectClearable
                            onClicked: headerItem.outerStorage.selectClearable()
                        }
                        WorkspaceButton {
                            objectName: "storage-clear-selection"
                            variant: "outlined"
                            iconName: "close"
                            text: "Clear selected"
                            enabled: headerItem.outerStorage.canClearSelected
                            onClicked: {
                                const question = headerItem.outerStorage.clearQuestion()
                                if (question === "") return
                                headerItem.outerPage.confirm("Clear selected items?", question, "Clear items", false, function() { headerItem.outerStorage.clearSelected() })
                            }
                        }
                    }
                    InfoCard {
                        objectName: "storage-files-empty"
                        visible: headerItem.outerStorage.visibleCount === 0
                        icon: "folder"
                        title: headerItem.outerStorage.loading ? "Reading storage…" : "No matching files"
                        text: "Files appear here when you add them to Library, attach them to a conversation, use team files or save a download through Brelt."
                    }
                }
            }
            delegate: Rectangle {
                readonly property Component outerDetailsDialog: detailsDialog // qmllint disable unqualified
                readonly property DataStorageSettingsPage outerPage: page // qmllint disable unqualified
                    id: fileRow
                // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                readonly property DataStorageSettingsPageState outerStorage: storage // qmllint disable unqualified
                    required property string recordId
                    required property string name
                    required property string sources
                    required property string location
                    required property bool remote
                    required property bool clearable
                    required property bool selected
                    objectName: "storage-file-" + recordId
                    x: 24
                    width: ListView.view.width - 48
                    height: Math.max(56, fileTexts.implicitHeight + 20)
                    radius: 8
                    color: selected ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.06) : "transparent"
                    border.color: Theme.outlineVariant
                    CheckBox {
                        id: check
                        objectName: "storage-select-" + fileRow.recordId
                        anchors.verticalCenter: parent.verticalCenter
                        x: 6
                        checked: fileRow.selected
                        enabled: !fileRow.outerStorage.busy && fileRow.clearable
                        Accessible.name: "Select " + fileRow.name
                        onToggled: fileRow.outerStorage.setSelected(fileRow.recordId, checked)
                    }
                    WorkspaceIcon { id: fileIcon; anchors.left: check.right; anchors.verticalCenter: parent.verticalCenter; width: 20; height: 20; name: fileRow.remote ? "forum" : "file"; color: Theme.primary }
                    Column {
                        id: fileTexts
                        anchors.left: fileIcon.right
                        anchors.leftMargin: 12
                        anchors.right: details.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        // Spelt out: a weight alone would drop the theme's scaled size.
                        WorkspaceLabel {
                            objectName: "storage-file-name-" + fileRow.recordId
                            width: parent.width
                            text: fileRow.name
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            font.family: Theme.bodyMedium.family
                            font.pixelSize: Theme.bodyMedium.pixelSize
                            font.weight: Font.DemiBold
                            color: Theme.onSurface
                        }
                        WorkspaceLabel { objectName: "storage-file-where-" + fileRow.recordId; width: parent.width; text: fileRow.sources + "\n" + fileRow.location; wrapMode: Text.Wrap; font: Theme.bodySmall; color: Theme.onSurfaceVariant }
                    }
                    WorkspaceIconButton {
                        id: details
                        objectName: "storage-details-" + fileRow.recordId
                        anchors.right: parent.right
                        anchors.rightMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        iconName: "info"
                        tooltip: "Details for " + fileRow.name
                        onClicked: {
                            const facts = fileRow.outerStorage.fileDetails(fileRow.recordId)
                            if (facts.title !== undefined) fileRow.outerPage.showDialog(fileRow.outerDetailsDialog, { title: facts.title, text: facts.text })
                        }
                    }
                }
            footer: Item {
                id: footerItem
                // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                readonly property ListView outerFileList: fileList // qmllint disable unqualified
                readonly property DataStorageSettingsPageState outerStorage: storage // qmllint disable unqualified
                width: footerItem.outerFileList.width
                height: fileFooter.implicitHeight + 40
                ColumnLayout {
                    id: fileFooter
                    x: 24
                    y: 14
                    width: parent.width - 48
                    spacing: 14
                    WorkspaceButton {
                        objectName: "storage-show-more"
                        visible: footerItem.outerStorage.showMoreLabel !== ""
                        variant: "outlined"
                        text: footerItem.outerStorage.showMoreLabel
                        onClicked: footerItem.outerStorage.showMore()
                    }
                    Text {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        color: Theme.onSurfaceVariant
                        font: Theme.bodySmall
                        text: "Library and recovery sizes are measured from local file copies. Workspace records show the serialized data size, not filesystem overhead. A file with several sources appears once. Remote sizes are reported separately and are not local disk usage."
                    }
                }
            }
        }
    }

    // ---- Data Management ----------------------------------------------------------------------
    Component {
        id: managementContent
        SmoothScroll {
            readonly property Component outerResetDialog: resetDialog // qmllint disable unqualified
            id: managementScroll
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property DataStorageSettingsPage outerPage: page // qmllint disable unqualified
            readonly property DataStorageSettingsPageState outerStorage: storage // qmllint disable unqualified
            reduceMotion: managementScroll.outerPage.reduceMotion
            contentHeight: managementColumn.implicitHeight + 48
            ColumnLayout {
                id: managementColumn
                x: 24
                y: 24
                width: managementScroll.width - 48
                spacing: 14
                FrameCards { Layout.fillWidth: true }
                InfoCard {
                    icon: "sparkles"
                    title: "How the Assistant takes in data"
                    text: "When you use Online AI, Brelt sends your request, relevant recent conversation text, workspace context (which can include profile details, Jobs, schedules, templates, team members, recent team messages and contacts), and your selected attachments to its online AI service. Each request also identifies your Brelt account to that service. Offline Assistant processing runs on this device; team sharing and other online features are separate. Check attachments and workspace content before sending confidential or personal information. Do not assume a particular server-retention or model-training policy unless it is confirmed in the service’s published terms."
                }
                Text { Layout.topMargin: 6; text: "What Brelt holds on this device"; color: Theme.onSurface; font: Theme.titleMedium }
                Repeater {
                    model: managementScroll.outerStorage.dataRows
                    delegate: ColumnLayout {
                        id: dataRow
                        required property string recordId
                        required property string title
                        required property string text
                        objectName: "storage-data-" + recordId
                        Layout.fillWidth: true
                        spacing: 4
                        Text { text: dataRow.title; color: Theme.onSurface; font: Theme.titleSmall }
                        WorkspaceLabel { objectName: "storage-data-text-" + dataRow.recordId; Layout.fillWidth: true; wrapMode: Text.Wrap; lineHeight: 1.5; text: dataRow.text; color: Theme.onSurfaceVariant; font: Theme.bodyMedium }
                        Rectangle { Layout.fillWidth: true; Layout.topMargin: 8; Layout.preferredHeight: 1; color: Theme.outlineVariant }
                    }
                }
                WorkspaceButton {
                    objectName: "storage-export-data"
                    variant: "outlined"
                    iconName: "download"
                    text: "Export my data (JSON)"
                    enabled: !managementScroll.outerStorage.busy
                    onClicked: managementScroll.outerStorage.exportData(managementScroll.outerPage)
                }
                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    color: Theme.onSurfaceVariant
                    font: Theme.bodySmall
                    text: "The JSON export contains records, not the attached file binaries. Keep it private. Local counts do not prove what a server or recipient still retains."
                }
                Rectangle {
                    objectName: "storage-reset-panel"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    implicitHeight: resetColumn.implicitHeight + 32
                    radius: 10
                    color: "transparent"
                    border.color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.45)
                    ColumnLayout {
                        id: resetColumn
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 10
                        Text { text: "Reset workspace data"; color: Theme.error; font: Theme.titleSmall }
                        Text {
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            lineHeight: 1.5
                            color: Theme.onSurface
                            font: Theme.bodySmall
                            text: "Clear this account’s workspace on this device: teams, messages, contacts, Jobs, schedules, templates, Assistant history, its managed Library copies and recovery backups. This cannot be undone. Export anything you need first.\n\n"
                                  + "Kept: your account, sign-in, profile and photo, personal code, security and privacy choices and app preferences. The installed version of Brelt is not changed.\n\n"
                                  + "Only local workspace data is reset. Other accounts’ recovery vaults, external files, server records and other people’s copies are not deleted. Collaboration sync is paused afterwards so old records do not immediately return. Resuming sync may download server records again."
                        }
                        WorkspaceButton {
                            objectName: "storage-reset-local-account"
                            variant: "danger"
                            iconName: "restart"
                            text: "Reset workspace data"
                            enabled: !managementScroll.outerStorage.resetBlocked
                            onClicked: {
                                const d = managementScroll.outerPage.showDialog(managementScroll.outerResetDialog, {})
                                if (d) d.finished.connect(function(result) { if (result === true) managementScroll.outerStorage.resetWorkspace() })
                            }
                        }
                    }
                }
            }
        }
    }

    // ---- Sync & Backup ------------------------------------------------------------------------
    Component {
        id: recoveryContent
        // Entries are built as they scroll into view, however many the vault holds.
        ListView {
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property DataStorageSettingsPageState outerStorage: storage // qmllint disable unqualified
            highlightFollowsCurrentItem: false
            id: recoveryList
            objectName: "storage-recovery-list"
            clip: true
            spacing: 10
            boundsBehavior: Flickable.StopAtBounds
            model: recoveryList.outerStorage.recovery
            ScrollBar.vertical: ScrollBar {}
            header: Item {
                id: headerItem2
                // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                readonly property DataStorageSettingsPage outerPage: page // qmllint disable unqualified
                readonly property ListView outerRecoveryList: recoveryList // qmllint disable unqualified
                readonly property DataStorageSettingsPageState outerStorage: storage // qmllint disable unqualified
                width: headerItem2.outerRecoveryList.width
                height: recoveryHeader.implicitHeight + 38
                ColumnLayout {
                    id: recoveryHeader
                    x: 24
                    y: 24
                    width: parent.width - 48
                    spacing: 14
                    FrameCards { Layout.fillWidth: true }
                    InfoCard {
                        objectName: "storage-sync-paused"
                        visible: headerItem2.outerStorage.syncPaused
                        icon: "warning"
                        title: "Collaboration sync is paused"
                        text: "Your Brelt account is still active. Sync was paused after the local workspace reset to keep old server records from immediately returning. Resuming sync may download teams, Jobs, messages and requests that still exist online."
                        WorkspaceButton {
                            objectName: "storage-resume-workspace-sync"
                            variant: "outlined"
                            iconName: "restart"
                            text: "Resume sync"
                            enabled: !headerItem2.outerStorage.busy
                            onClicked: headerItem2.outerPage.confirm("Resume collaboration sync?",
                                                    "Records still held by online services may reappear on this device. Your local Library recovery backups are separate.",
                                                    "Resume sync", false, function() { headerItem2.outerStorage.resumeSync() })
                        }
                    }
                    InfoCard {
                        objectName: "storage-recovery-expiry"
                        icon: "calendar"
                        title: "Recovery copies are automatically deleted after 30 days"
                        text: "Deleted Jobs and templates, deleted Library files, earlier Library versions saved before a rename or move, and Library backups are kept for 30 days from capture. Each item keeps its original expiry date even after restoring. Cleanup runs on launch and periodically while Brelt is open. If the app is closed at expiry, cleanup runs the next time it opens. Expired items cannot be restored, even if a locked file needs another cleanup attempt."
                    }
                    InfoCard {
                        icon: "info"
                        title: "Local recovery, not cloud backup"
                        text: "These copies stay on this device and do not protect against losing or damaging it. Team collaboration may sync online, but this page does not restore server-deleted team files, erased messages, external file edits, or anything deleted before recovery was added. Shared Jobs restore as private local copies, not live team work. Template/job records include saved form content; missing linked Library files need their own Library recovery. Download-record recovery restores the record, not its external file."
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 12
                        WorkspaceButton {
                            objectName: "storage-create-backup"
                            iconName: "download"
                            text: "Back up Library now"
                            enabled: !headerItem2.outerStorage.busy
                            onClicked: headerItem2.outerStorage.backupLibrary()
                        }
                        WorkspaceButton {
                            objectName: "storage-empty-recovery"
                            variant: "outlined"
                            iconName: "close"
                            text: "Empty Recovery"
                            enabled: !headerItem2.outerStorage.busy && headerItem2.outerStorage.recovery.count > 0
                            onClicked: headerItem2.outerPage.confirm("Empty Recovery permanently?", headerItem2.outerStorage.emptyQuestion(), "Delete permanently", true,
                                                    function() { headerItem2.outerStorage.emptyRecovery() })
                        }
                    }
                    Text { objectName: "storage-recovery-heading"; Layout.topMargin: 6; text: headerItem2.outerStorage.recoveryHeading; color: Theme.onSurface; font: Theme.titleMedium }
                    InfoCard {
                        objectName: "storage-recovery-empty"
                        visible: headerItem2.outerStorage.recovery.count === 0
                        icon: "restart"
                        title: "Nothing to recover yet"
                        text: "Deleted Jobs, templates and Library items will appear here, alongside earlier file details and Library backups."
                    }
                }
            }
            delegate: Rectangle {
                    id: entry
                // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                readonly property DataStorageSettingsPage outerPage: page // qmllint disable unqualified
                readonly property DataStorageSettingsPageState outerStorage: storage // qmllint disable unqualified
                    required property string recordId
                    required property string label
                    required property string kind
                    required property string icon
                    required property string detail
                    required property string dates
                    objectName: "recovery-" + recordId
                    x: 24
                    width: ListView.view.width - 48
                    height: entryColumn.implicitHeight + 28
                    radius: 10
                    color: Theme.surfaceContainerLow
                    border.color: Theme.outlineVariant
                    ColumnLayout {
                        id: entryColumn
                        x: 14
                        y: 14
                        width: parent.width - 28
                        spacing: 6
                        RowLayout {
                            spacing: 10
                            WorkspaceIcon { Layout.preferredWidth: 18; Layout.preferredHeight: 18; name: entry.icon; color: Theme.primary }
                            WorkspaceLabel { Layout.fillWidth: true; text: entry.label; font: Theme.titleSmall; color: Theme.onSurface; wrapMode: Text.Wrap }
                        }
                        Text { objectName: "recovery-detail-" + entry.recordId; Layout.fillWidth: true; wrapMode: Text.Wrap; text: entry.detail + "\n" + entry.dates; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 8
                            WorkspaceButton {
                                objectName: "recovery-restore-" + entry.recordId
                                iconName: "restart"
                                text: "Restore"
                                enabled: !entry.outerStorage.busy
                                onClicked: entry.outerPage.confirm("Restore this recovery item?", entry.outerStorage.restoreQuestion(entry.recordId), "Restore", false,
                                                        function() { entry.outerStorage.restore(entry.recordId) })
                            }
                            WorkspaceButton {
                                objectName: "recovery-delete-" + entry.recordId
                                variant: "text"
                                text: "Delete permanently"
                                enabled: !entry.outerStorage.busy
                                onClicked: entry.outerPage.confirm("Delete this recovery copy?", entry.outerStorage.deleteQuestion(entry.recordId), "Delete permanently", true,
                                                        function() { entry.outerStorage.deleteRecovery(entry.recordId) })
                            }
                        }
                    }
                }
            footer: Item { width: 1; height: 24 }
        }
    }

    // ---- Dialogs ------------------------------------------------------------------------------
    Component {
        id: confirmDialog
        WorkspaceDialog {
            id: confirmation
            objectName: "storage-confirm-dialog"
            property string text
            property string confirmLabel
            property bool destructive: false
            dialogWidth: 480
            WorkspaceText { objectName: "storage-confirm-text"; width: parent.width; lineHeight: 1.5; text: confirmation.text }
            actions: [
                WorkspaceButton { objectName: "storage-confirm-cancel"; variant: "text"; text: "Cancel"; onClicked: confirmation.done(false) },
                WorkspaceButton {
                    objectName: "storage-confirm-accept"
                    variant: confirmation.destructive ? "danger" : "filled"
                    text: confirmation.confirmLabel
                    onClicked: confirmation.done(true)
                }
            ]
        }
    }
    Component {
        id: detailsDialog
        WorkspaceDialog {
            id: details
            objectName: "storage-details-dialog"
            property string text
            dialogWidth: 500
            TextEdit {
                width: parent.width
                readOnly: true
                selectByMouse: true
                wrapMode: Text.Wrap
                textFormat: TextEdit.PlainText
                text: details.text
                color: Theme.onSurface
                font: Theme.bodyMedium
            }
            actions: [ WorkspaceButton { objectName: "storage-details-done"; text: "Done"; onClicked: details.done(true) } ]
        }
    }
    Component {
        id: resetDialog
        ResetLocalDataDialog {}
    }

    MessageBar { id: noticeBar; objectName: "storage-message-bar" }
}
