import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// The Templates page: the directory of templates by category with its search and favourites
// filter on the left, the selected template's inspector on the right (below on narrow
// pages). Every change goes through the screen state and the designer.
Item {
    id: screen
    objectName: "templatesScreen"
    property PellivaneState state: null
    property ThemeData theme: Theme
    readonly property bool wide: width >= 930

    TemplatesScreenState {
        id: page
        state: screen.state
        active: screen.visible
        onNotice: (text) => noticeBar.show(text, 4000)
    }

    // A template found by the search shows here while the shell opens its designer.
    Connections {
        target: WorkspaceIntents
        function onOpenTemplate(templateId) { page.selectTemplate(templateId) }
    }

    // Dialogs come back typed as QObject; their own `finished` is reached through an untyped
    // parameter.
    function whenFinished(dialog, handler) { if (dialog) dialog.finished.connect(handler) }
    function createTemplate() {
        const d = TemplateDialogs.showTemplateEditor(screen, screen.state, "")
        whenFinished(d, (id) => { if (typeof id === "string") page.templateCreated(id) })
    }
    function editTemplate(id) { TemplateDialogs.showTemplateEditor(screen, screen.state, id) }
    function createCategory() {
        const d = WorkspaceDialogs.showWorkspaceDialog(categoryDialog, screen, {})
        whenFinished(d, (name) => { if (typeof name === "string" && name !== "") page.createCategory(name) })
    }
    function confirmDelete(id) {
        const d = WorkspaceDialogs.showWorkspaceDialog(deleteDialog, screen, { text: page.deleteQuestion(id) })
        whenFinished(d, (yes) => { if (yes === true) page.remove(id) })
    }

    Rectangle { anchors.fill: parent; color: screen.theme.canvas }

    Rectangle {
        id: surface
        anchors.fill: parent
        anchors.margins: screen.wide ? 0 : 0
        color: screen.theme.surface
        radius: 12
        border.width: 1
        border.color: screen.theme.outlineVariant
        clip: true

        // ---- Directory ---------------------------------------------------------------------
        Item {
            id: directory
            objectName: "templates-directory"
            width: screen.wide ? 310 : parent.width
            height: screen.wide ? parent.height : 286

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 14
                spacing: 10
                // Side by side while both fit whole, else one above the other.
                GridLayout {
                    id: createButtons
                    Layout.fillWidth: true
                    columnSpacing: 8
                    rowSpacing: 8
                    columns: newTemplate.implicitWidth + newCategory.implicitWidth + columnSpacing <= width ? 2 : 1
                    WorkspaceButton {
                        id: newTemplate
                        objectName: "templates-new"
                        text: "New template"
                        iconName: "add"
                        Layout.fillWidth: true
                        onClicked: screen.createTemplate()
                    }
                    WorkspaceButton {
                        id: newCategory
                        objectName: "templates-new-category"
                        text: "New category"
                        variant: "outlined"
                        Layout.fillWidth: true
                        onClicked: screen.createCategory()
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    WorkspaceTextField {
                        id: search
                        objectName: "templates-search"
                        Layout.fillWidth: true
                        placeholderText: "Search templates…"
                        Accessible.name: "Search templates"
                        onTextEdited: page.query = text
                    }
                    Rectangle {
                        objectName: "templates-favourites"
                        implicitWidth: chipText.implicitWidth + 26
                        implicitHeight: 36
                        radius: 18
                        color: page.favouritesOnly ? Theme.secondaryContainer : "transparent"
                        border.width: 1
                        // Through a colour of its own, which tells of a change only when there is one: the
                        // border repaints on every setting, and the page's state tells of many other changes.
                        readonly property color edge: page.favouritesOnly ? Theme.secondaryContainer : Theme.outlineVariant
                        border.color: edge
                        Accessible.role: Accessible.CheckBox
                        Accessible.name: "Favourites"
                        Text {
                            id: chipText
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: (page.favouritesOnly ? "★ " : "☆ ") + "Favourites"
                            font: Theme.labelLarge
                            color: page.favouritesOnly ? Theme.onSecondaryContainer : Theme.onSurface
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: page.favouritesOnly = !page.favouritesOnly
                        }
                    }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    EmptyState {
                        objectName: "templates-directory-empty"
                        anchors.fill: parent
                        visible: page.nothingVisible
                        icon: "search"
                        title: "Nothing here"
                        text: "No templates match your search or filter."
                    }
                    ListView {
                        highlightFollowsCurrentItem: false
                        id: directoryList
                        objectName: "templates-directory-list"
                        anchors.fill: parent
                        visible: !page.nothingVisible
                        clip: true
                        spacing: 2
                        model: page.directory
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}
                        delegate: Item {
                            id: row
                            required property string recordId
                            required property string kind
                            required property string title
                            required property int count
                            required property bool collapsed
                            required property bool selected
                            required property bool favourite
                            required property string templateId
                            width: directoryList.width // qmllint disable unqualified
                            height: kind === "heading" ? 38 : 44
                            Item {
                                visible: row.kind === "heading"
                                anchors.fill: parent
                                objectName: "templates-heading-" + row.title
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 6
                                    color: headingMouse.containsMouse ? Theme.hoverOverlay : "transparent"
                                }
                                RowLayout {
                                    anchors.fill: parent
                                    anchors.leftMargin: 6
                                    anchors.rightMargin: 10
                                    spacing: 6
                                    WorkspaceIcon {
                                        name: "expand_more"
                                        color: Theme.onSurfaceVariant
                                        implicitWidth: 18
                                        implicitHeight: 18
                                        rotation: row.collapsed ? -90 : 0
                                        Behavior on rotation {
                                            enabled: !Theme.disableAnimations
                                            NumberAnimation { duration: 160 }
                                        }
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        textFormat: Text.PlainText
                                        text: row.title
                                        elide: Text.ElideRight
                                        font: Theme.labelLarge
                                        color: Theme.onSurface
                                    }
                                    Text {
                                        objectName: "templates-heading-count-" + row.title
                                        textFormat: Text.PlainText
                                        text: row.count
                                        font: Theme.labelMedium
                                        color: Theme.onSurfaceVariant
                                    }
                                }
                                MouseArea {
                                    id: headingMouse
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: page.toggleCategory(row.title) // qmllint disable unqualified
                                }
                            }
                            Item {
                                visible: row.kind === "tile"
                                anchors.fill: parent
                                objectName: "templates-tile-" + row.templateId
                                Rectangle {
                                    anchors.fill: parent
                                    anchors.leftMargin: 8
                                    radius: 8
                                    color: row.selected ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
                                                        : (tileMouse.containsMouse ? screen.theme.hoverOverlay : "transparent") // qmllint disable unqualified
                                    Rectangle {
                                        visible: row.selected
                                        width: 3
                                        height: parent.height
                                        radius: 1.5
                                        color: Theme.primary
                                    }
                                }
                                MouseArea {
                                    id: tileMouse
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: page.selectTemplate(row.templateId) // qmllint disable unqualified
                                }
                                RowLayout {
                                    anchors.fill: parent
                                    anchors.leftMargin: 20
                                    anchors.rightMargin: 4
                                    spacing: 10
                                    WorkspaceIcon {
                                        name: "description"
                                        color: row.selected ? Theme.primary : Theme.onSurfaceVariant
                                        implicitWidth: 18
                                        implicitHeight: 18
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        textFormat: Text.PlainText
                                        text: row.title
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        font: Theme.bodyMedium
                                        color: Theme.onSurface
                                    }
                                    ToolButton {
                                        id: star
                                        objectName: "templates-star-" + row.templateId
                                        implicitWidth: 36
                                        implicitHeight: 36
                                        hoverEnabled: true
                                        Accessible.name: row.favourite ? "Remove from favourites" : "Add to favourites"
                                        ToolTip.visible: hovered
                                        ToolTip.text: row.favourite ? "Remove from favourites" : "Add to favourites"
                                        ToolTip.delay: 500
                                        contentItem: Text {
                                            textFormat: Text.PlainText
                                            text: row.favourite ? "★" : "☆"
                                            horizontalAlignment: Text.AlignHCenter
                                            verticalAlignment: Text.AlignVCenter
                                            font.pixelSize: Theme.cardTitle.pixelSize
                                            color: row.favourite ? Theme.tertiary : Theme.onSurfaceVariant
                                        }
                                        background: Rectangle {
                                            radius: 6
                                            color: star.hovered ? Theme.hoverOverlay : "transparent"
                                        }
                                        onClicked: page.toggleFavourite(row.templateId) // qmllint disable unqualified
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            visible: screen.wide
            x: directory.width
            width: 1
            height: parent.height
            color: screen.theme.outlineVariant
        }
        Rectangle {
            visible: !screen.wide
            y: directory.height
            width: parent.width
            height: 1
            color: screen.theme.outlineVariant
        }

        // ---- Inspector ---------------------------------------------------------------------
        WorkspacePageTransition {
            id: inspectorArea
            x: screen.wide ? directory.width + 1 : 0
            y: screen.wide ? 0 : directory.height + 1
            width: parent.width - x
            height: parent.height - y
            transitionKey: page.transitionKey
            reduceMotion: screen.state ? screen.state.settings.reduceMotion : false
            offset: 3
            beginOpacity: 0.82

            EmptyState {
                objectName: "templates-inspector-empty"
                anchors.fill: parent
                visible: page.selectedId === ""
                icon: "description"
                title: "No templates yet"
                text: "Create a reusable structure for your Jobs."
                action: WorkspaceButton {
                    objectName: "templates-empty-new"
                    text: "New template"
                    onClicked: TemplateDialogs.showTemplateEditor(screen, screen.state, "")
                }
            }
            TemplateInspector {
                anchors.fill: parent
                visible: page.selectedId !== ""
                screenState: page
                workspace: screen.state
                onEditRequested: (id) => screen.editTemplate(id)
                onDeleteRequested: (id) => screen.confirmDelete(id)
                onCreateJobRequested: (id) => WorkspaceIntents.createJob(id)
                onOpenJobsRequested: WorkspaceIntents.openPage(WorkspacePage.Jobs)
                onOpenJobRequested: (id) => WorkspaceIntents.openJob(id)
            }
        }
    }

    Component {
        id: categoryDialog
        TemplateCategoryDialog {}
    }

    Component {
        id: deleteDialog
        WorkspaceDialog {
            id: confirm
            objectName: "templates-delete-dialog"
            property string text
            title: "Delete this template?"
            WorkspaceText { objectName: "templates-delete-text"; width: parent.width; text: confirm.text }
            actions: [
                WorkspaceButton { objectName: "templates-delete-keep"; text: "Keep template"; variant: "text"; onClicked: confirm.done(false) },
                WorkspaceButton { objectName: "templates-delete-confirm"; text: "Delete"; variant: "danger"; onClicked: confirm.done(true) }
            ]
        }
    }

    MessageBar { id: noticeBar; objectName: "templatesMessageBar" }
}
