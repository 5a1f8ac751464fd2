import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// The Library page: the folder directory with the search on the left, the folder's table in
// the middle and the selected item's details on the right. Every change goes through the
// screen state, which calls the workspace's Library operations.
Item {
    id: screen
    objectName: "referenceLibraryScreen"
    property PellivaneState state: null
    property ThemeData theme: Theme

    readonly property real scaleFactor: Theme.textScale > 0 ? Theme.textScale : 1
    readonly property bool showDirectory: width / scaleFactor >= 730
    readonly property real directoryWidth: width >= 1150 ? 244 : 220
    readonly property bool detailsOpen: width / scaleFactor >= 1120 && lib.selectedIds.length === 1
                                        && lib.selectedItem.id !== undefined
    // Dialogs, menus and sheets of this screen that are open: dropped files wait for none.
    property int overlays: 0
    onOverlaysChanged: lib.setDropBlocked(overlays > 0)

    ReferenceLibraryScreenState {
        id: lib
        state: screen.state
        // While another page is shown the rows wait; drops are still taken.
        active: screen.visible
        onNotice: (text) => noticeBar.show(text, 4000)
    }

    Shortcut {
        sequence: "Ctrl+F"
        enabled: screen.visible
        onActivated: (screen.showDirectory ? directorySearch : compactSearch).forceActiveFocus()
    }
    Shortcut {
        sequence: "Escape"
        enabled: screen.visible && screen.overlays === 0
        onActivated: lib.clearSelection()
    }

    // ---- Opening dialogs ---------------------------------------------------------------------

    function showDialog(component, properties) {
        const dialog = WorkspaceDialogs.showWorkspaceDialog(component, screen, properties || {})
        if (!dialog) return null
        screen.overlays += 1
        dialog.finished.connect(function() { screen.overlays -= 1 })
        return dialog
    }
    function handleAction(value, id) {
        const item = lib.item(id)
        if (item.id === undefined) return
        if (value === "preview") preview(id)
        else if (value === "details") showDetails(id)
        else if (value === "open") open(id)
        else if (value === "rename") rename(id)
        else if (value === "move") move([id])
        else if (value === "share") share([id])
        else if (value === "download") lib.saveCopy(id, screen)
        else if (value === "delete") remove([id])
    }
    function open(id) {
        const question = lib.openQuestion(id)
        if (question === "") { lib.open(id, false); return }
        const d = showDialog(confirmDialog, { title: "Open this file?", text: question, confirmLabel: "Open" })
        if (d) d.finished.connect(function(result) { if (result === true) lib.open(id, true) })
    }
    function preview(id) {
        const item = lib.item(id)
        if (item.id === undefined || item.isFolder) return
        showDialog(viewerComponent, { state: screen.state, fileId: id })
    }
    function showDetails(id) {
        lib.selectOnly(id)
        showDialog(detailsDialog, {})
    }
    function createFolder() {
        const d = showDialog(nameDialog, { title: "New folder", label: "Folder name", value: "", confirmLabel: "Create folder" })
        if (d) d.finished.connect(function(result) { if (typeof result === "string" && result !== "") lib.createFolder(result) })
    }
    function rename(id) {
        const item = lib.item(id)
        if (item.id === undefined || item.shared) return
        const d = showDialog(nameDialog, { title: item.isFolder ? "Rename folder" : "Rename file", label: "Name",
                                           value: item.name, confirmLabel: "Rename" })
        if (d) d.finished.connect(function(result) { if (typeof result === "string" && result !== "") lib.rename(id, result) })
    }
    function move(ids) {
        const d = showDialog(moveDialog, { ids: ids, destinations: lib.moveChoices(ids),
                                           chosen: lib.preselectedDestination(ids) })
        if (d) d.finished.connect(function(result) { if (result !== undefined && result !== false) lib.move(ids, result) })
    }
    function share(ids) {
        const d = showDialog(shareDialog, { recipients: lib.shareRecipients() })
        if (d) d.finished.connect(function(result) { if (result && result.length > 0) lib.share(ids, result) })
    }
    function remove(ids) {
        const d = showDialog(confirmDialog, { title: ids.length === 1 ? "Delete this item?" : "Delete these items?",
                                              text: lib.deleteQuestion(ids), confirmLabel: "Delete" })
        if (d) d.finished.connect(function(result) { if (result === true) lib.remove(ids) })
    }
    function showContextMenu(id, globalPosition) {
        lib.selectOnly(id)
        itemMenu.itemId = id
        itemMenu.entries = lib.itemMenu(id)
        const p = screen.mapFromGlobal(globalPosition.x, globalPosition.y)
        itemMenu.popup(screen, p.x, p.y)
    }

    // ---- Layout ------------------------------------------------------------------------------

    Rectangle { anchors.fill: parent; color: screen.theme.canvas }

    Item {
        id: directory
        objectName: "library-directory"
        visible: screen.showDirectory
        width: visible ? screen.directoryWidth : 0
        height: parent.height

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 14
            spacing: 10
            // The filter sits beside the title so the search field has the pane's whole width
            // for its hint.
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                WorkspaceText { text: "Your library"; font: screen.theme.titleMedium; Layout.fillWidth: true }
                WorkspaceIconButton {
                    objectName: "library-filter"
                    iconName: "menu"
                    tooltip: "Filter by item type"
                    onClicked: filterMenu.popup(this, 0, height)
                }
            }
            WorkspaceText { text: "Documents, images and shared files."; font: screen.theme.bodySmall; color: screen.theme.onSurfaceVariant; Layout.fillWidth: true }
            SearchField {
                id: directorySearch
                objectName: "library-search"
                Layout.fillWidth: true
                text: lib.query
                onTextEdited: lib.query = text
                onClearRequested: lib.clearSearch()
            }
            WorkspaceDivider { Layout.fillWidth: true }
            Flickable {
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: directoryList.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: directoryList
                    width: parent.width
                    spacing: 2
                    DirectoryRow {
                        objectName: "library-all-files"
                        icon: "grid"
                        label: "All files"
                        current: lib.folderId === "" && lib.query === ""
                        onTapped: lib.navigateFolder("")
                    }
                    DirectoryHeading { text: "My library"; icon: "folder" }
                    Repeater {
                        model: lib.rootFolders
                        DirectoryRow {
                            required property string recordId
                            required property string name
                            required property int count
                            objectName: "library-folder-" + recordId
                            icon: "folder"
                            label: name
                            trailing: String(count)
                            current: lib.folderId === recordId // qmllint disable unqualified
                            onTapped: lib.navigateFolder(recordId) // qmllint disable unqualified
                        }
                    }
                    DirectoryEmpty { visible: lib.rootFolders.count === 0; text: "No folders yet" }
                    DirectoryHeading { text: "Shared with me"; icon: "people" }
                    Repeater {
                        model: lib.sharedFolders
                        DirectoryRow {
                            required property string recordId
                            required property string name
                            required property int count
                            icon: "folder"
                            label: name
                            trailing: String(count)
                            current: lib.folderId === recordId // qmllint disable unqualified
                            onTapped: lib.navigateFolder(recordId) // qmllint disable unqualified
                        }
                    }
                    DirectoryEmpty { visible: lib.sharedFolders.count === 0; text: "Files and folders shared with you will appear here." }
                }
            }
            WorkspaceDivider { Layout.fillWidth: true }
            WorkspaceText {
                objectName: "library-directory-footer"
                Layout.fillWidth: true
                Layout.preferredHeight: 35
                verticalAlignment: Text.AlignVCenter
                text: lib.footer
                font: screen.theme.bodySmall
                color: screen.theme.onSurfaceVariant
            }
        }
    }
    Rectangle {
        id: directoryRule
        visible: screen.showDirectory
        x: directory.width
        width: visible ? 1 : 0
        height: parent.height
        color: screen.theme.outlineVariant
    }

    WorkspacePageTransition {
        id: workspace
        x: directory.width + directoryRule.width
        width: screen.width - x - details.width
        height: screen.height
        transitionKey: lib.folderId + "/" + lib.tab
        reduceMotion: screen.state ? screen.state.settings.reduceMotion : false
        offset: 5
        beginOpacity: 0.82
        readonly property bool compact: width / screen.scaleFactor < 650

        ColumnLayout {
            width: workspace.width - 40
            height: workspace.height - 28
            x: 20
            y: 14
            spacing: 10

            Flow {
                Layout.fillWidth: true
                spacing: 4
                WorkspaceButton {
                    objectName: "library-breadcrumb-all-files"
                    variant: "text"
                    text: "All files"
                    onClicked: lib.navigateFolder("")
                }
                Repeater {
                    model: lib.searching ? [] : lib.breadcrumbs
                    Row {
                        required property var modelData
                        spacing: 2
                        WorkspaceIcon { name: "arrow_forward"; width: 14; height: 14; color: Theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
                        WorkspaceButton {
                            variant: "text"
                            text: parent.modelData.name
                            enabled: !parent.modelData.current
                            onClicked: lib.navigateFolder(parent.modelData.id) // qmllint disable unqualified
                        }
                    }
                }
                Row {
                    visible: lib.searching
                    spacing: 2
                    WorkspaceIcon { name: "arrow_forward"; width: 14; height: 14; color: screen.theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
                    WorkspaceText { text: "Search results"; wrapMode: Text.NoWrap; anchors.verticalCenter: parent.verticalCenter }
                }
                WorkspaceButton {
                    objectName: "library-browse-folders"
                    visible: !screen.showDirectory
                    variant: "text"
                    iconName: "folder"
                    text: "Browse folders"
                    onClicked: screen.showDialog(browseDialog, {})
                }
            }

            WorkspaceText {
                objectName: "library-heading"
                Layout.fillWidth: true
                text: lib.heading
                font.family: screen.theme.headlineMedium.family
                font.pixelSize: 30 * screen.scaleFactor
                font.weight: Font.Normal
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
            }
            WorkspaceText {
                visible: !lib.searching
                Layout.fillWidth: true
                text: lib.subtitle
                color: screen.theme.onSurfaceVariant
            }
            WorkspaceText {
                objectName: "library-count"
                Layout.fillWidth: true
                text: lib.countLine
                font: screen.theme.bodySmall
                color: screen.theme.onSurfaceVariant
            }

            Flow {
                Layout.fillWidth: true
                spacing: 8
                WorkspaceButton {
                    objectName: "library-upload"
                    iconName: "add"
                    text: lib.adding ? "Adding files..." : "Upload file"
                    enabled: lib.canEditCurrent && !lib.adding
                    onClicked: lib.upload(screen)
                }
                WorkspaceButton {
                    objectName: "library-new-folder"
                    variant: "outlined"
                    iconName: "add"
                    text: "New folder"
                    enabled: lib.canEditCurrent
                    onClicked: screen.createFolder()
                }
            }

            SearchField {
                id: compactSearch
                objectName: "library-compact-search"
                visible: !screen.showDirectory
                Layout.fillWidth: true
                text: lib.query
                onTextEdited: lib.query = text
                onClearRequested: lib.clearSearch()
            }

            Row {
                spacing: 4
                Repeater {
                    model: ListModel {
                        ListElement { caption: "All items"; key: "all" }
                        ListElement { caption: "Documents"; key: "documents" }
                        ListElement { caption: "Folders"; key: "folders" }
                    }
                    DesktopAction {
                        id: tabAction
                        required property string caption
                        required property string key
                        readonly property bool selected: lib.tab === key // qmllint disable unqualified
                        objectName: "library-tab-" + key
                        width: tabLabel.implicitWidth + 24
                        height: 44
                        semanticLabel: caption
                        onTapped: lib.setTab(key) // qmllint disable unqualified
                        WorkspaceText {
                            id: tabLabel
                            anchors.centerIn: parent
                            text: tabAction.caption
                            wrapMode: Text.NoWrap
                            color: tabAction.selected ? Theme.primary : Theme.onSurfaceVariant
                            font: tabAction.selected ? Theme.labelLarge : Theme.bodyMedium
                        }
                        Rectangle {
                            visible: tabAction.selected
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 2
                            color: Theme.primary
                        }
                    }
                }
            }
            WorkspaceDivider { Layout.fillWidth: true }

            // The bar's room is kept whether or not it shows, so selecting a row never moves the
            // rows under the pointer.
            Rectangle {
                id: selectionBar
                objectName: "library-selection-bar-room"
                readonly property var facts: lib.selection
                readonly property bool shown: lib.selectedIds.length > 1 || (lib.selectedIds.length === 1 && !screen.detailsOpen)
                visible: lib.items.count > 0
                Layout.fillWidth: true
                implicitHeight: Math.max(56, selectionRow.implicitHeight + 12)
                radius: 8
                color: shown ? Qt.rgba(screen.theme.primary.r, screen.theme.primary.g, screen.theme.primary.b, 0.06) : "transparent"
                Flow {
                    id: selectionRow
                    objectName: "library-selection-bar"
                    visible: selectionBar.shown
                    x: 10
                    y: 6
                    width: parent.width - 20
                    spacing: 6
                    WorkspaceText { objectName: "library-selected-count"; text: selectionBar.facts.label; wrapMode: Text.NoWrap; height: 36; verticalAlignment: Text.AlignVCenter }
                    WorkspaceButton { visible: selectionBar.facts.canMove; variant: "text"; text: "Move"; onClicked: screen.move(selectionBar.facts.ids) }
                    WorkspaceButton {
                        visible: selectionBar.facts.single
                        variant: "text"
                        iconName: "info"
                        text: "Details & actions"
                        onClicked: screen.showDetails(selectionBar.facts.ids[0])
                    }
                    WorkspaceIconButton {
                        objectName: "library-selected-actions"
                        visible: selectionBar.facts.showMenu
                        iconName: "expand_more"
                        tooltip: "Selected file actions"
                        onClicked: selectedMenu.popup(this, 0, height)
                    }
                    WorkspaceIconButton {
                        iconName: "close"
                        tooltip: "Clear selection"
                        onClicked: lib.clearSelection()
                    }
                }
                Menu {
                    id: selectedMenu
                    onOpened: screen.overlays += 1
                    onClosed: screen.overlays -= 1
                    MenuItem { text: "Share"; enabled: selectionBar.facts.canShare; onTriggered: screen.share(selectionBar.facts.ids) }
                    MenuItem { text: "Delete"; enabled: selectionBar.facts.canDelete; onTriggered: screen.remove(selectionBar.facts.ids) }
                }
            }

            // The table header.
            RowLayout {
                visible: lib.items.count > 0
                Layout.fillWidth: true
                Layout.minimumHeight: 48
                spacing: 8
                CheckBox {
                    objectName: "library-select-all"
                    checked: lib.allVisibleSelected
                    Accessible.name: "Select all visible files"
                    onToggled: lib.setAllVisibleSelected(checked)
                }
                SortHeader { label: "Name"; key: "name"; activeKey: lib.sortKey; descending: lib.sortDescending; onTapped: lib.sortBy(key); Layout.fillWidth: true; Layout.preferredWidth: 4 }
                SortHeader { label: "Type"; key: "type"; activeKey: lib.sortKey; descending: lib.sortDescending; onTapped: lib.sortBy(key); visible: !workspace.compact; Layout.fillWidth: true; Layout.preferredWidth: 2 }
                SortHeader { label: "Owner"; key: "owner"; activeKey: lib.sortKey; descending: lib.sortDescending; onTapped: lib.sortBy(key); visible: !workspace.compact; Layout.fillWidth: true; Layout.preferredWidth: 2 }
                SortHeader { label: "Updated"; key: "updated"; activeKey: lib.sortKey; descending: lib.sortDescending; onTapped: lib.sortBy(key); visible: !workspace.compact; Layout.fillWidth: true; Layout.preferredWidth: 2 }
                Item { Layout.preferredWidth: 36 }
            }

            ListView {
                highlightFollowsCurrentItem: false
                id: table
                objectName: "library-table"
                visible: lib.items.count > 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: lib.items
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: DesktopAction {
                    id: row
                    required property string recordId
                    required property string name
                    required property bool isFolder
                    required property bool shared
                    required property string typeLabel
                    required property string owner
                    required property string updated
                    required property string icon
                    required property bool pdf
                    required property bool selected
                    objectName: "library-row-" + recordId
                    width: table.width // qmllint disable unqualified
                    height: Math.max(60, rowLayout.implicitHeight + 16)
                    semanticLabel: name
                    canOpen: true
                    canRename: !shared
                    hasContextMenu: true
                    onTapped: lib.selectOnly(recordId) // qmllint disable unqualified
                    // A file opens in the preview, which offers its default program; a folder opens in place.
                    onOpened: row.isFolder ? screen.open(recordId) : screen.preview(recordId) // qmllint disable unqualified
                    onRenameRequested: screen.rename(recordId) // qmllint disable unqualified
                    onContextMenuRequested: (position) => screen.showContextMenu(recordId, position)

                    Rectangle {
                        anchors.fill: parent
                        color: row.selected ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08) : "transparent"
                        Rectangle { width: parent.width; height: 1; color: Theme.outlineVariant }
                    }
                    RowLayout {
                        id: rowLayout
                        anchors.fill: parent
                        spacing: 8
                        CheckBox {
                            objectName: "library-select-" + row.recordId
                            checked: row.selected
                            Accessible.name: "Select " + row.name
                            onToggled: lib.setSelected(row.recordId, checked) // qmllint disable unqualified
                        }
                        WorkspaceIcon {
                            name: row.icon
                            color: row.isFolder ? Theme.onSurface : (row.pdf ? "#d32f2f" : Theme.primary)
                            Layout.preferredWidth: 19
                            Layout.preferredHeight: 19
                        }
                        Column {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 4
                            WorkspaceText {
                                width: parent.width
                                text: row.name
                                wrapMode: Text.NoWrap
                                elide: Text.ElideRight
                                // Follows the text size, as the cells beside it do.
                                font.pixelSize: 14 * Theme.textScale
                                font.weight: row.selected ? Font.DemiBold : Font.Medium
                                color: row.selected ? Theme.primary : Theme.onSurface
                            }
                            WorkspaceText {
                                visible: workspace.compact // qmllint disable unqualified
                                width: parent.width
                                text: row.typeLabel + " \u00B7 " + row.updated
                                maximumLineCount: 2
                                font: Theme.bodySmall
                                color: Theme.onSurfaceVariant
                            }
                        }
                        Cell { visible: !workspace.compact; text: row.typeLabel } // qmllint disable unqualified
                        Cell { visible: !workspace.compact; text: row.owner } // qmllint disable unqualified
                        Cell { visible: !workspace.compact; text: row.updated } // qmllint disable unqualified
                        Item {
                            Layout.preferredWidth: 36
                            Layout.preferredHeight: 36
                            WorkspaceIconButton {
                                objectName: "library-item-menu-" + row.recordId
                                visible: !(row.selected && screen.detailsOpen) // qmllint disable unqualified
                                anchors.fill: parent
                                iconName: "expand_more"
                                tooltip: "Item actions"
                                onClicked: {
                                    itemMenu.itemId = row.recordId
                                    itemMenu.entries = lib.itemMenu(row.recordId)
                                    itemMenu.popup(this, 0, height)
                                }
                            }
                        }
                    }
                }
            }
            WorkspaceText {
                visible: lib.items.count > 0
                Layout.fillWidth: true
                text: "Select a file for details. Double-click or press Enter to open."
                font: screen.theme.bodySmall
                color: screen.theme.onSurfaceVariant
            }

            EmptyState {
                objectName: "library-empty"
                visible: lib.items.count === 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                icon: "folder"
                title: lib.empty.title
                text: lib.empty.text
                action: lib.empty.action === "" ? null : emptyAction
            }
            WorkspaceButton {
                id: emptyAction
                objectName: "library-empty-action"
                visible: lib.items.count === 0 && lib.empty.action !== ""
                variant: "outlined"
                text: lib.empty.action
                onClicked: {
                    if (lib.empty.action === "Clear search") lib.clearSearch()
                    else if (lib.empty.action === "Create a folder") screen.createFolder()
                    else lib.upload(screen)
                }
            }
        }
    }

    WorkspaceResizablePanel {
        id: details
        objectName: "library-details-panel"
        anchors.right: parent.right
        height: parent.height
        panelId: "library-details"
        defaultWidth: 291
        minWidth: 260
        maxWidth: 460
        open: screen.detailsOpen
        reduceMotion: screen.state ? screen.state.settings.reduceMotion : false
        Loader {
            x: 1
            width: parent ? parent.width - 1 : 0
            height: details.height
            sourceComponent: detailsPanelComponent
        }
    }

    MessageBar { id: noticeBar; objectName: "libraryMessageBar" }

    // ---- Pieces ------------------------------------------------------------------------------

    component SearchField: WorkspaceTextField {
        id: field
        signal clearRequested()
        placeholderText: "Search all files..."
        leftPadding: 36
        WorkspaceIcon { name: "search"; x: 10; anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; color: field.theme.onSurfaceVariant }
        trailing: WorkspaceIconButton {
            parent: field
            visible: field.text !== ""
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            iconName: "close"
            tooltip: "Clear search"
            onClicked: field.clearRequested()
        }
    }

    component DirectoryHeading: Row {
        property string text
        property string icon
        spacing: 8
        topPadding: 12
        bottomPadding: 4
        WorkspaceIcon { name: parent.icon; width: 16; height: 16; color: Theme.primary }
        WorkspaceText { text: parent.text; font.family: Theme.bodyMedium.family; font.pixelSize: Theme.bodyMedium.pixelSize; font.weight: Font.DemiBold; wrapMode: Text.NoWrap }
    }
    component DirectoryEmpty: WorkspaceText {
        width: parent ? parent.width : 0
        leftPadding: 8
        font: Theme.bodySmall
        color: Theme.onSurfaceVariant
    }
    component DirectoryRow: DesktopAction {
        id: dirRow
        property string icon
        property string label
        property string trailing
        property bool current: false
        width: parent ? parent.width : 0
        height: 39
        semanticLabel: label
        Rectangle {
            anchors.fill: parent
            radius: 6
            color: dirRow.current ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.085) : "transparent"
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 8
            WorkspaceIcon { name: dirRow.icon; Layout.preferredWidth: 17; Layout.preferredHeight: 17; color: dirRow.current ? Theme.primary : Theme.onSurfaceVariant }
            WorkspaceText {
                Layout.fillWidth: true
                text: dirRow.label
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                color: dirRow.current ? Theme.primary : Theme.onSurface
                // Spelt out: a weight alone would drop the theme's scaled size.
                font.family: Theme.bodyMedium.family
                font.pixelSize: Theme.bodyMedium.pixelSize
                font.weight: dirRow.current ? Font.DemiBold : Font.Normal
            }
            WorkspaceText { text: dirRow.trailing; wrapMode: Text.NoWrap; font: Theme.bodySmall; color: Theme.onSurfaceVariant }
        }
    }
    component SortHeader: DesktopAction {
        id: header
        property string label
        property string key
        property string activeKey
        property bool descending
        implicitHeight: 40
        semanticLabel: label
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            WorkspaceText { text: header.label; wrapMode: Text.NoWrap; font: Theme.labelMedium; color: Theme.onSurfaceVariant }
            WorkspaceText {
                visible: header.activeKey === header.key
                text: header.descending ? "\u2193" : "\u2191"
                wrapMode: Text.NoWrap
                color: Theme.primary
            }
        }
    }
    component Cell: WorkspaceText {
        Layout.fillWidth: true
        Layout.preferredWidth: 2
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        font: Theme.bodySmall
        color: Theme.onSurfaceVariant
    }
    component Metadata: Row {
        property string label
        property string value
        width: parent ? parent.width : 0
        bottomPadding: 10
        WorkspaceText { width: 72; text: parent.label; font: Theme.bodySmall; color: Theme.onSurfaceVariant }
        WorkspaceText { width: parent.width - 72; text: parent.value; font.pixelSize: Math.round(13 * Theme.textScale); font.weight: Font.Medium; lineHeight: 1.45 }
    }
    component RailAction: WorkspaceButton {
        variant: "outlined"
        Layout.fillWidth: true
    }

    Component {
        id: detailsPanelComponent
        Flickable {
        id: panel
        // Loaded by the details dialog or by the side panel; the dialog's loader says so by name.
        readonly property bool inDialog: parent !== null && parent.objectName === "library-details-in-dialog"
        readonly property var item: lib.selectedItem // qmllint disable unqualified
        contentHeight: panelColumn.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        EmptyState {
            visible: panel.item.id === undefined
            width: panel.width
            height: panel.height
            icon: "document"
            title: "Nothing selected"
            text: "Select a file or folder to view its details."
        }
        ColumnLayout {
            id: panelColumn
            visible: panel.item.id !== undefined
            x: 16
            y: 16
            width: panel.width - 32
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                WorkspaceText { objectName: "library-details-heading"; Layout.fillWidth: true; text: panel.item.heading || ""; font: Theme.titleMedium }
                WorkspaceIconButton {
                    objectName: "library-close-details"
                    visible: !panel.inDialog
                    iconName: "close"
                    tooltip: "Close details"
                    onClicked: lib.clearSelection() // qmllint disable unqualified
                }
            }
            LibraryFilePreview {
                id: thumbnail
                objectName: "library-details-preview"
                Layout.fillWidth: true
                state: screen.state // qmllint disable unqualified
                item: panel.item
                MouseArea {
                    id: thumbnailArea
                    anchors.fill: parent
                    enabled: panel.item.previewable === true
                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: screen.preview(panel.item.id) // qmllint disable unqualified
                    WorkspaceToolTip { visible: thumbnailArea.enabled && thumbnailArea.containsMouse; text: "Preview " + (panel.item.name || "") }
                    hoverEnabled: true
                }
            }
            Column {
                Layout.fillWidth: true
                Metadata { label: "Type"; value: panel.item.type || "" }
                Metadata { label: "Size"; value: panel.item.size || "" }
                Metadata { label: "Owner"; value: panel.item.owner || "" }
                Metadata { label: "Updated"; value: panel.item.updated || "" }
                Metadata { label: "Location"; value: panel.item.location || "" }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                visible: (panel.item.tags || []).length > 0
                Repeater {
                    model: panel.item.tags || []
                    Rectangle {
                        required property string modelData
                        width: tagText.implicitWidth + 16
                        height: tagText.implicitHeight + 8
                        radius: 6
                        color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08)
                        border.color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.16)
                        WorkspaceText { id: tagText; anchors.centerIn: parent; text: parent.modelData; font.pixelSize: Math.round(12 * Theme.textScale); color: Theme.primary; wrapMode: Text.NoWrap }
                    }
                }
            }
            WorkspaceText { text: "Actions"; font: Theme.labelLarge }
            WorkspaceButton {
                objectName: "library-primary-action"
                Layout.fillWidth: true
                iconName: panel.item.isFolder ? "folder" : (panel.item.previewable ? "visibility" : "arrow_forward")
                text: panel.item.primaryAction || ""
                onClicked: {
                    if (panel.item.isFolder || !panel.item.previewable) screen.open(panel.item.id)
                    else screen.preview(panel.item.id)
                }
            }
            RailAction { visible: panel.item.previewable === true; iconName: "arrow_forward"; text: "Open original"; onClicked: screen.open(panel.item.id) } // qmllint disable unqualified
            RailAction { objectName: "library-download"; visible: panel.item.isFolder === false; iconName: "expand_more"; text: "Download"; onClicked: lib.saveCopy(panel.item.id, screen) } // qmllint disable unqualified
            RailAction { objectName: "library-share"; visible: panel.item.isFolder === false; iconName: "person"; text: "Share"; onClicked: screen.share([panel.item.id]) } // qmllint disable unqualified
            WorkspaceButton {
                id: moreOptions
                objectName: "library-more-options"
                visible: panel.item.shared === false
                Layout.fillWidth: true
                variant: "outlined"
                iconName: "menu"
                text: "More options"
                WorkspaceToolTip { visible: moreOptions.hovered; text: "More file actions" }
                onClicked: moreMenu.popup(moreOptions, 0, moreOptions.height + 4)
                Menu {
                    id: moreMenu
                    onOpened: screen.overlays += 1 // qmllint disable unqualified
                    onClosed: screen.overlays -= 1 // qmllint disable unqualified
                    MenuItem { text: "Rename"; onTriggered: screen.handleAction("rename", panel.item.id) } // qmllint disable unqualified
                    MenuItem { text: "Move"; onTriggered: screen.handleAction("move", panel.item.id) } // qmllint disable unqualified
                    MenuSeparator {}
                    MenuItem { text: "Delete"; onTriggered: screen.handleAction("delete", panel.item.id) } // qmllint disable unqualified
                }
            }
            WorkspaceDivider { Layout.fillWidth: true }
            WorkspaceText { text: "Recent activity"; font: Theme.labelLarge }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Rectangle {
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    radius: 16
                    color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08)
                    WorkspaceText { anchors.centerIn: parent; text: panel.item.initials || ""; font.pixelSize: Math.round(12 * Theme.textScale); color: Theme.primary; wrapMode: Text.NoWrap }
                }
                Column {
                    Layout.fillWidth: true
                    WorkspaceText { width: parent.width; text: panel.item.activity || ""; font: Theme.bodySmall }
                    WorkspaceText { width: parent.width; text: panel.item.activityWhen || ""; font: Theme.bodySmall; color: Theme.onSurfaceVariant }
                }
            }
        }
    }
    }

    // ---- Menus -------------------------------------------------------------------------------

    Menu {
        id: itemMenu
        objectName: "library-item-menu"
        property string itemId: ""
        property var entries: []
        onOpened: screen.overlays += 1
        onClosed: screen.overlays -= 1
        Instantiator {
            model: itemMenu.entries
            delegate: MenuItem {
                required property var modelData
                objectName: "library-menu-" + modelData.value
                text: modelData.label
                height: 48
                onTriggered: screen.handleAction(modelData.value, itemMenu.itemId) // qmllint disable unqualified
                Rectangle { visible: parent.modelData.divider; width: parent.width; height: 1; color: Theme.outlineVariant }
            }
            onObjectAdded: (index, object) => itemMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => itemMenu.removeItem(object)
        }
    }
    Menu {
        id: filterMenu
        objectName: "library-filter-menu"
        title: "Filter Library"
        onOpened: screen.overlays += 1
        onClosed: screen.overlays -= 1
        MenuItem { text: "All items"; onTriggered: lib.setTab("all") }
        MenuItem { text: "Documents only"; onTriggered: lib.setTab("documents") }
        MenuItem { text: "Folders only"; onTriggered: lib.setTab("folders") }
    }

    // ---- Dialogs -----------------------------------------------------------------------------

    Component { id: viewerComponent; LibraryFileViewer {} }

    Component {
        id: nameDialog
        WorkspaceDialog {
            id: d
            objectName: "library-name-dialog"
            property string label
            property string value
            property string confirmLabel
            WorkspaceTextField {
                id: field
                objectName: "library-name-field"
                width: parent.width
                placeholderText: d.label
                text: d.value
                Accessible.name: d.label
                Component.onCompleted: { forceActiveFocus(); selectAll() }
                onAccepted: d.done(text.trim())
            }
            actions: [
                WorkspaceButton { text: "Cancel"; variant: "text"; onClicked: d.done(undefined) },
                WorkspaceButton { objectName: "library-name-confirm"; text: d.confirmLabel; onClicked: d.done(field.text.trim()) }
            ]
        }
    }

    Component {
        id: confirmDialog
        WorkspaceDialog {
            id: c
            objectName: "library-confirm-dialog"
            property string text
            property string confirmLabel
            WorkspaceText { objectName: "library-confirm-text"; width: parent.width; text: c.text }
            actions: [
                WorkspaceButton { text: "Cancel"; variant: "text"; onClicked: c.done(false) },
                WorkspaceButton { objectName: "library-confirm"; text: c.confirmLabel; onClicked: c.done(true) }
            ]
        }
    }

    Component {
        id: moveDialog
        WorkspaceDialog {
            id: m
            objectName: "library-move-dialog"
            property var ids: []
            property var destinations: []
            property string chosen: ""
            title: ids.length === 1 ? "Move item" : "Move items"
            ComboBox {
                id: destination
                objectName: "library-move-destination"
                width: Math.min(parent.width, 420)
                Accessible.name: "Destination"
                textRole: "name"
                valueRole: "id"
                model: m.destinations
                Component.onCompleted: currentIndex = Math.max(0, indexOfValue(m.chosen))
            }
            actions: [
                WorkspaceButton { text: "Cancel"; variant: "text"; onClicked: m.done(false) },
                WorkspaceButton { objectName: "library-move-confirm"; text: "Move"; onClicked: m.done(destination.currentValue) }
            ]
        }
    }

    Component {
        id: shareDialog
        WorkspaceDialog {
            id: sh
            objectName: "library-share-dialog"
            property var recipients: []
            property var ticked: []
            title: "Share from Library"
            dialogWidth: 440
            WorkspaceText { visible: sh.recipients.length === 0; width: parent.width; text: "Add a contact or join a team before sharing." }
            Repeater {
                model: sh.recipients
                CheckBox {
                    required property string modelData
                    text: modelData
                    onToggled: {
                        const next = sh.ticked.filter(n => n !== modelData)
                        if (checked) next.push(modelData)
                        sh.ticked = next
                    }
                }
            }
            actions: [
                WorkspaceButton { text: "Cancel"; variant: "text"; onClicked: sh.done(false) },
                WorkspaceButton { objectName: "library-share-confirm"; text: "Share"; enabled: sh.ticked.length > 0; onClicked: sh.done(sh.ticked) }
            ]
        }
    }

    Component {
        id: browseDialog
        WorkspaceDialog {
            id: b
            objectName: "library-browse-dialog"
            title: "Browse folders"
            readonly property var folders: lib.allFolders() // qmllint disable unqualified
            Column {
                width: parent.width
                spacing: 2
                DirectoryRow { icon: "grid"; label: "All files"; current: lib.folderId === ""; onTapped: { b.done(undefined); lib.navigateFolder("") } } // qmllint disable unqualified
                Repeater {
                    model: b.folders
                    DesktopAction {
                        id: folderEntry
                        required property var modelData
                        objectName: "library-browse-" + modelData.id
                        width: parent.width
                        height: 48
                        semanticLabel: modelData.name
                        onTapped: { b.done(undefined); lib.navigateFolder(modelData.id) } // qmllint disable unqualified
                        Rectangle {
                            anchors.fill: parent
                            radius: 6
                            color: folderEntry.modelData.current ? Qt.rgba(screen.theme.primary.r, screen.theme.primary.g, screen.theme.primary.b, 0.085) : "transparent"
                        }
                        Column {
                            x: 8
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 16
                            WorkspaceText { width: parent.width; text: folderEntry.modelData.name; wrapMode: Text.NoWrap; elide: Text.ElideRight }
                            WorkspaceText { width: parent.width; text: folderEntry.modelData.location; font: Theme.bodySmall; color: Theme.onSurfaceVariant }
                        }
                    }
                }
                WorkspaceText { visible: b.folders.length === 0; width: parent.width; text: "Create a folder to organise your documents." }
            }
            actions: [ WorkspaceButton { text: "Close"; variant: "text"; onClicked: b.done(undefined) } ]
        }
    }

    Component {
        id: detailsDialog
        WorkspaceDialog {
            id: dd
            objectName: "library-details-dialog"
            dialogWidth: 380
            WorkspaceIconButton { anchors.right: parent.right; iconName: "close"; tooltip: "Close details"; onClicked: dd.done(undefined) }
            Loader {
                objectName: "library-details-in-dialog"
                width: parent.width
                height: (dd.parent ? dd.parent.height : 800) * 0.8 - 120
                sourceComponent: detailsPanelComponent // qmllint disable unqualified
            }
        }
    }
}
