import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// Qt 6.4's linter sees neither the ids inside delegates and inline components nor the keys of
// the maps the models hand over; the lines that use them say so.

// The Documents tab of an open team: heading with Upload files and New folder, the upload's
// progress row, search and type filter, the back link of a shown folder, the entries table
// with each entry's file actions. The selected file's inspector is `inspector`, which the
// attached workspace places beside or over the page.
// Given by TeamWorkspace: state, screenState, teamId (the page's team), team (the open
// team's summary), layoutWidth (available width over the text scale), isCurrentTab.
Item {
    id: tab
    objectName: "team-tab-content-2"
    property PellivaneState state: null
    property TeamsScreenState screenState: null
    property string teamId: ""
    property var team: ({})
    property real layoutWidth: width
    property bool isCurrentTab: false
    readonly property ThemeData theme: Theme
    // The document inspector while a listed file is selected.
    readonly property Component inspector: documents.inspector.shown ? documentInspector : null
    readonly property string reasonTip: documents.unavailableReason

    TeamDocumentsTabModel {
        id: documents
        screenState: tab.screenState
        view: tab
        onInputRequested: (requestId, title, initial) =>
            WorkspaceDialogs.showWorkspaceDialog(nameDialog, tab, { model: documents, requestId: requestId, title: title, initial: initial })
        onChooseRequested: (requestId, title, options) =>
            WorkspaceDialogs.showWorkspaceDialog(chooseDialog, tab, { model: documents, requestId: requestId, title: title, options: options })
        onProgramQuestionRequested: (requestId, question) =>
            WorkspaceDialogs.showWorkspaceDialog(programDialog, tab, { model: documents, requestId: requestId, text: question })
        onPreviewRequested: (requestId, item) => {
            const shown = WorkspaceDialogs.showWorkspaceDialog(previewDialog, tab, { givenItem: item, subtitle: "" })
            if (shown) shown.finished.connect(() => documents.answer(requestId, true))
            else documents.answer(requestId, true)
        }
        onMessage: (text) => TeamDialogs.notice(text, 4000)
    }

    Component { id: previewDialog; TeamFilePreviewDialog {} }
    Component {
        id: nameDialog
        WorkspaceDialog {
            id: ask
            property TeamDocumentsTabModel model: null
            property int requestId: 0
            property string initial: ""
            objectName: "team-document-name-dialog"
            onFinished: (value) => model.answer(requestId, value)
            WorkspaceTextField {
                id: nameField
                objectName: "team-document-name"
                width: parent.width
                text: ask.initial
                placeholderText: ask.title
                Accessible.name: ask.title
                Component.onCompleted: { forceActiveFocus(); selectAll() }
                onAccepted: ask.done(text.trim())
            }
            actions: [
                WorkspaceButton { variant: "text"; text: "Cancel"; onClicked: ask.done(undefined) },
                WorkspaceButton { objectName: "team-document-name-save"; text: "Save"; onClicked: ask.done(nameField.text.trim()) }
            ]
        }
    }
    Component {
        id: chooseDialog
        WorkspaceDialog {
            id: chooser
            property TeamDocumentsTabModel model: null
            property int requestId: 0
            property var options: []
            objectName: "team-document-move-dialog"
            onFinished: (value) => model.answer(requestId, value)
            Repeater {
                model: chooser.options
                delegate: WorkspaceButton {
                    required property int index
                    required property string modelData
                    objectName: "team-move-option-" + index
                    variant: "text"
                    text: modelData
                    onClicked: chooser.done(index) // qmllint disable unqualified
                }
            }
            actions: [ WorkspaceButton { variant: "text"; text: "Cancel"; onClicked: chooser.done(undefined) } ]
        }
    }
    Component {
        id: programDialog
        WorkspaceDialog {
            id: question
            property TeamDocumentsTabModel model: null
            property int requestId: 0
            property string text: ""
            title: "Open this file?"
            onFinished: (value) => model.answer(requestId, value === true)
            WorkspaceText { width: parent.width; text: question.text }
            actions: [
                WorkspaceButton { variant: "text"; text: "Cancel"; onClicked: question.done(false) },
                WorkspaceButton { objectName: "team-open-anyway"; text: "Open"; onClicked: question.done(true) }
            ]
        }
    }

    TeamTabPage {
        id: page
        objectName: "team-documents-page"
        anchors.fill: parent
        screenState: tab.screenState
        heading: TeamTabHeading {
            title: "Team documents"
            subtitle: "Files, forms and guidance shared with this team."
            TeamTabAction {
                objectName: "team-upload-files"
                visible: documents.canUpload
                primary: true
                text: documents.uploading ? "Uploading…" : "Upload files"
                iconName: "add"
                enabled: !documents.uploading && tab.screenState.teamWritable
                ToolTip.visible: hovered
                ToolTip.text: tab.reasonTip !== "" ? tab.reasonTip : "Add documents to this team"
                onClicked: documents.uploadFiles()
            }
            TeamTabAction {
                objectName: "team-new-folder"
                visible: documents.canManageFolders
                text: "New folder"
                iconName: "folder"
                enabled: !documents.uploading && tab.screenState.teamWritable
                ToolTip.visible: hovered
                ToolTip.text: tab.reasonTip !== "" ? tab.reasonTip : "Create a team folder"
                onClicked: documents.createFolder()
            }
        }
        Row {
            objectName: "team-upload-progress"
            visible: documents.showProgress
            width: parent.width
            height: visible ? 44 : 0
            spacing: 12
            BusyIndicator {
                width: 22
                height: 22
                padding: 0
                palette.dark: tab.theme.primary
                running: parent.visible
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "team-upload-progress-text"
                width: parent.width - 240
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: documents.uploadProgress
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: tab.theme.onSurface
                font: tab.theme.bodyMedium
            }
            WorkspaceButton {
                objectName: "team-upload-cancel"
                anchors.verticalCenter: parent.verticalCenter
                variant: "text"
                text: documents.cancelRequested ? "Finishing current file…" : "Cancel remaining"
                enabled: !documents.cancelRequested
                onClicked: documents.cancelUpload()
            }
        }
        Item {
            width: parent.width
            height: filters.height + 8
            TeamTabFilters {
                id: filters
                anchors.right: parent.right
                width: Math.min(parent.width, 480)
                widths: [150]
                search: TeamTabSearch {
                    hint: "Search team documents…"
                    key: "team-document-search"
                    text: tab.screenState.documentQuery
                    onEdited: (value) => tab.screenState.documentQuery = value
                }
                filters: [
                    TeamTabDropdown {
                        dropdownId: "team-document-type-filter"
                        value: tab.screenState.documentTypeFilter
                        options: documents.typeOptions
                        onChosen: (option) => tab.screenState.documentTypeFilter = option
                    }
                ]
            }
        }
        WorkspaceButton {
            objectName: "team-documents-back"
            visible: documents.folderName !== ""
            variant: "text"
            iconName: "arrow_back"
            text: "All documents / " + documents.folderName
            onClicked: documents.backToAll()
        }
        fill: TeamTabTable {
            tableId: "team-documents"
            screenState: tab.screenState
            highContrast: tab.state ? tab.state.settings.highContrast : false
            model: documents.rows
            rowHeight: 50
            // Narrow enough that at 150 % text a 1280-pixel window shows every column and
            // the row menu without scrolling sideways.
            minWidth: 660
            columns: [35, 18, 17, 16, 13]
            headers: ["Name", "Location", "Owner", "Modified", "Size"]
            isSelected: function(rowIndex, row) { return row.recordId === tab.screenState.selectedDocumentId }
            onTapped: (rowIndex, row) => documents.tapRow(row.recordId)
            // One cell builds only its own column's content: rows are built while scrolling.
            cell: Component {
                Loader {
                    id: cellItem
                    property var row
                    property int rowIndex
                    property int column
                    // Follows its slot, so a row built before the table settled still fits.
                    width: parent ? parent.width : 0
                    height: 40
                    sourceComponent: column === 0 ? nameCell : textCell
                    Component {
                        id: nameCell
                        Item {
                            TeamDocumentIcon {
                                id: entryIcon
                                anchors.verticalCenter: parent.verticalCenter
                                size: 28
                                icon: cellItem.row.icon // qmllint disable unqualified
                                badge: cellItem.row.badge // qmllint disable unqualified
                                badgeColour: cellItem.row.badgeColour // qmllint disable unqualified
                                folder: cellItem.row.isFolder // qmllint disable unqualified
                                highContrast: tab.state ? tab.state.settings.highContrast : false // qmllint disable unqualified
                            }
                            TeamTabText {
                                anchors.verticalCenter: parent.verticalCenter
                                x: 38
                                width: parent.width - 38 - (cellItem.row.locked ? 26 : 0) // qmllint disable unqualified
                                lines: 2
                                primary: true
                                text: cellItem.row.name // qmllint disable unqualified
                            }
                            WorkspaceIcon {
                                visible: cellItem.row.locked // qmllint disable unqualified
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.right: parent.right
                                anchors.rightMargin: 6
                                name: "verified"
                                width: 16; height: 16
                                color: tab.theme.onSurfaceVariant // qmllint disable unqualified
                                HoverHandler { id: lockHover }
                                ToolTip.visible: lockHover.hovered
                                ToolTip.text: "Protected team file"
                            }
                        }
                    }
                    Component {
                        id: textCell
                        Item {
                            TeamTabText {
                                width: parent.width
                                anchors.verticalCenter: parent.verticalCenter
                                text: cellItem.column === 1 ? cellItem.row.location // qmllint disable unqualified
                                    : cellItem.column === 2 ? cellItem.row.owner
                                    : cellItem.column === 3 ? cellItem.row.modified : cellItem.row.size
                            }
                        }
                    }
                }
            }
            trailing: Component {
                WorkspaceIconButton {
                    id: menuButton
                    property var row
                    property int rowIndex
                    objectName: "team-document-menu-" + rowIndex
                    iconName: "menu"
                    tooltip: "File actions"
                    enabled: !documents.busy(row.recordId) // qmllint disable unqualified
                    onClicked: tab.openMenu(menuButton, row.recordId) // qmllint disable unqualified
                }
            }
            empty: Component {
                TeamTabEmpty {
                    icon: "folder"
                    title: documents.filtersInUse ? "No documents match these filters" : "No documents yet" // qmllint disable unqualified
                    text: documents.filtersInUse ? "Try a different file name or file type." // qmllint disable unqualified
                                                 : "Upload a document or create a folder to organise shared work."
                    action: WorkspaceButton {
                        objectName: documents.filtersInUse ? "team-clear-document-filters" : "team-empty-upload" // qmllint disable unqualified
                        visible: documents.filtersInUse || documents.canUpload // qmllint disable unqualified
                        enabled: documents.filtersInUse || (!documents.uploading && tab.screenState.teamWritable) // qmllint disable unqualified
                        variant: "text"
                        text: documents.filtersInUse ? "Clear filters" : "Upload files" // qmllint disable unqualified
                        onClicked: documents.filtersInUse ? documents.clearFilters() : documents.uploadFiles() // qmllint disable unqualified
                    }
                }
            }
        }
    }

    function openMenu(anchor, id) {
        menu.items = documents.menuItems(id)
        menu.entryId = id
        menu.popup(anchor, 0, anchor.height)
    }
    Menu {
        id: menu
        property var items: []
        property string entryId: ""
        Repeater {
            model: menu.items
            delegate: MenuItem {
                required property var modelData
                objectName: "team-document-action-" + modelData.command
                text: modelData.label
                onTriggered: documents.command(menu.entryId, modelData.command) // qmllint disable unqualified
            }
        }
    }

    Component {
        id: documentInspector
        TeamDocumentInspector {
            details: documents.inspector // qmllint disable unqualified
            teamId: tab.teamId // qmllint disable unqualified
            screenState: tab.screenState // qmllint disable unqualified
            writable: tab.screenState ? tab.screenState.teamWritable : false // qmllint disable unqualified
            errorText: tab.screenState ? tab.screenState.errorNotice : "" // qmllint disable unqualified
            onCloseRequested: tab.screenState.closeAttachedDetails() // qmllint disable unqualified
            onDismissError: tab.screenState.dismissError() // qmllint disable unqualified
            onCommand: (word) => documents.command(documents.inspector.id, word)
            onMenuRequested: (anchor) => tab.openMenu(anchor, documents.inspector.id)
            onOpenJob: (jobId) => documents.inspectJob(jobId)
        }
    }
}
