import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// The selected template on the Templates page: its header, the tabs Overview, Fields,
// Preview and Activity, and beside the first, second and fourth the details panel with the
// template's actions.
Item {
    id: inspector
    objectName: "templates-inspector"
    property TemplatesScreenState screenState: null
    property PellivaneState workspace: null
    property ThemeData theme: Theme
    readonly property var facts: screenState ? screenState.selected : ({})
    readonly property int tab: screenState ? screenState.inspectorTab : 0

    signal editRequested(string id)
    signal deleteRequested(string id)
    signal createJobRequested(string id)
    signal openJobsRequested()
    signal openJobRequested(string id)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 18
        spacing: 12

        // ---- Header ------------------------------------------------------------------------
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                implicitWidth: 44
                implicitHeight: 44
                radius: 10
                color: inspector.theme.primaryContainer
                WorkspaceIcon {
                    anchors.centerIn: parent
                    name: "description"
                    color: inspector.theme.onPrimaryContainer
                    width: 22
                    height: 22
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "templates-inspector-name"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: inspector.facts.name || ""
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font: inspector.theme.titleLarge
                    color: inspector.theme.onSurface
                }
                Text {
                    objectName: "templates-inspector-category"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: inspector.facts.categoryLine || ""
                    elide: Text.ElideRight
                    font: inspector.theme.bodySmall
                    color: inspector.theme.onSurfaceVariant
                }
            }
            WorkspaceButton {
                objectName: "templates-edit"
                text: "Edit template"
                variant: "outlined"
                onClicked: inspector.editRequested(inspector.facts.id)
            }
        }

        // ---- Tabs --------------------------------------------------------------------------
        Row {
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: ["Overview", "Fields", "Preview", "Activity"]
                delegate: Item {
                    id: tabItem
                    required property string modelData
                    required property int index
                    objectName: "templates-tab-" + modelData
                    width: tabLabel.implicitWidth + 28
                    height: 40
                    Text {
                        id: tabLabel
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: tabItem.modelData
                        font: Theme.labelLarge
                        color: inspector.tab === tabItem.index ? Theme.primary : Theme.onSurfaceVariant // qmllint disable unqualified
                    }
                    Rectangle {
                        visible: inspector.tab === tabItem.index // qmllint disable unqualified
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 2
                        radius: 1
                        color: Theme.primary
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: inspector.screenState.inspectorTab = tabItem.index // qmllint disable unqualified
                    }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: inspector.theme.outlineVariant }

        // ---- Body --------------------------------------------------------------------------
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Loader {
                anchors.fill: parent
                active: inspector.tab === 2
                sourceComponent: TemplateLivePreview {
                    objectName: "templates-preview"
                    name: inspector.facts.name || "" // qmllint disable unqualified
                    description: inspector.facts.rawDescription || "" // qmllint disable unqualified
                    sectionsJson: inspector.facts.sectionsJson || "[]" // qmllint disable unqualified
                }
            }

            RowLayout {
                anchors.fill: parent
                visible: inspector.tab !== 2
                spacing: 12
                WorkspacePageTransition {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    transitionKey: (inspector.facts.id || "") + ":" + inspector.tab
                    reduceMotion: inspector.workspace ? inspector.workspace.settings.reduceMotion : false
                    offset: 5
                    beginOpacity: 0.82
                    Flickable {
                        id: tabScroll
                        anchors.fill: parent
                        clip: true
                        contentHeight: tabColumn.implicitHeight
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}
                        Column {
                            id: tabColumn
                            width: tabScroll.width - 8
                            spacing: 14
                            Loader {
                                width: parent.width
                                sourceComponent: inspector.tab === 0 ? overview : (inspector.tab === 1 ? fieldsView : activityView)
                            }
                        }
                    }
                }
                WorkspaceResizablePanel {
                    Layout.fillHeight: true
                    panelId: "template-details"
                    defaultWidth: 260
                    minWidth: 240
                    maxWidth: 310
                    reduceMotion: inspector.workspace ? inspector.workspace.settings.reduceMotion : false
                    TemplateDetailsPanel {
                        anchors.fill: parent
                        facts: inspector.facts
                        onCreateJob: inspector.createJobRequested(inspector.facts.id)
                        onDuplicate: inspector.screenState.duplicate(inspector.facts.id)
                        onRemove: inspector.deleteRequested(inspector.facts.id)
                    }
                }
            }
        }
    }

    component Caption: Text {
        textFormat: Text.PlainText
        font: Theme.labelLarge
        color: Theme.onSurface
    }
    component Muted: Text {
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.bodyMedium
        color: Theme.onSurfaceVariant
    }

    Component {
        id: overview
        Column {
            spacing: 14
            Caption { text: "Description" }
            Muted {
                objectName: "templates-overview-description"
                width: parent.width
                text: inspector.facts.description || "" // qmllint disable unqualified
                color: inspector.facts.hasDescription ? Theme.onSurface : Theme.onSurfaceVariant // qmllint disable unqualified
            }
            Caption { text: "Sections & fields" }
            Muted { objectName: "templates-overview-counter"; width: parent.width; text: inspector.facts.sectionsLine || "" } // qmllint disable unqualified
            Rectangle {
                width: parent.width
                height: sectionList.implicitHeight
                radius: 8
                color: "transparent"
                border.width: 1
                border.color: Theme.outlineVariant
                Column {
                    id: sectionList
                    width: parent.width
                    Repeater {
                        model: inspector.facts.sections || [] // qmllint disable unqualified
                        delegate: Item {
                            id: sectionRow
                            required property var modelData
                            required property int index
                            width: sectionList.width // qmllint disable unqualified
                            height: 42
                            Rectangle {
                                visible: sectionRow.index > 0
                                width: parent.width
                                height: 1
                                color: Theme.outlineVariant
                            }
                            Text {
                                anchors.left: parent.left
                                anchors.leftMargin: 12
                                anchors.right: sectionCount.left
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                text: sectionRow.modelData.title
                                elide: Text.ElideRight
                                font: Theme.bodyMedium
                                color: Theme.onSurface
                            }
                            Text {
                                id: sectionCount
                                anchors.right: parent.right
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                text: sectionRow.modelData.countText
                                font: Theme.bodySmall
                                color: Theme.onSurfaceVariant
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: inspector.screenState.inspectorTab = 1 // qmllint disable unqualified
                            }
                        }
                    }
                }
            }
            GridLayout {
                id: usageGrid
                width: parent.width
                columns: width >= 620 ? 2 : 1
                columnSpacing: 14
                rowSpacing: 14
                Column {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    spacing: 6
                    Caption { text: "Usage" }
                    Muted { objectName: "templates-usage-used"; text: inspector.facts.usedIn || "" } // qmllint disable unqualified
                    Muted { text: inspector.facts.reusableSections || "" } // qmllint disable unqualified
                    Muted { text: inspector.facts.updated || "" } // qmllint disable unqualified
                }
                TemplateAttachmentPanel {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 2
                    Layout.alignment: Qt.AlignTop
                    attachments: inspector.facts.attachments || [] // qmllint disable unqualified
                    onAdd: inspector.screenState.addAttachments(inspector.facts.id, inspector) // qmllint disable unqualified
                    onOpenItem: (itemId) => inspector.screenState.openAttachment(itemId)
                    onRemoveItem: (itemId) => inspector.screenState.removeAttachment(inspector.facts.id, itemId)
                }
            }
        }
    }

    Component {
        id: fieldsView
        Column {
            spacing: 12
            Repeater {
                model: inspector.facts.fieldGroups || [] // qmllint disable unqualified
                delegate: Rectangle {
                    id: group
                    required property var modelData
                    property bool open: true
                    width: parent.width
                    height: groupColumn.implicitHeight + 16
                    radius: 8
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.outlineVariant
                    Column {
                        id: groupColumn
                        x: 12
                        y: 8
                        width: parent.width - 24
                        spacing: 6
                        RowLayout {
                            width: parent.width
                            WorkspaceIcon {
                                name: "expand_more"
                                implicitWidth: 18
                                implicitHeight: 18
                                color: Theme.onSurfaceVariant
                                rotation: group.open ? 0 : -90
                            }
                            Caption { Layout.fillWidth: true; text: group.modelData.title; elide: Text.ElideRight }
                            Muted { text: group.modelData.countText }
                            TapHandler { onTapped: group.open = !group.open }
                        }
                        Repeater {
                            model: group.open ? group.modelData.fields : []
                            delegate: RowLayout {
                                id: fieldRow
                                required property var modelData
                                width: groupColumn.width // qmllint disable unqualified
                                spacing: 10
                                Text {
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    text: fieldRow.modelData.label
                                    elide: Text.ElideRight
                                    font: Theme.bodyMedium
                                    color: Theme.onSurface
                                }
                                Muted { text: fieldRow.modelData.type }
                                Text {
                                    visible: fieldRow.modelData.required
                                    textFormat: Text.PlainText
                                    text: "Required"
                                    font: Theme.labelSmall
                                    color: Theme.primary
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: activityView
        Column {
            spacing: 10
            EmptyState {
                visible: (inspector.facts.jobs || []).length === 0 // qmllint disable unqualified
                width: parent.width
                height: 220
                icon: "jobs"
                title: "Nothing here"
                text: "No Jobs have used this template yet."
            }
            RowLayout {
                visible: (inspector.facts.jobs || []).length > 0 // qmllint disable unqualified
                width: parent.width
                Caption { Layout.fillWidth: true; text: "Jobs using this template" }
                WorkspaceButton { text: "Open Jobs"; variant: "text"; onClicked: inspector.openJobsRequested() } // qmllint disable unqualified
            }
            Repeater {
                model: inspector.facts.jobs || [] // qmllint disable unqualified
                delegate: Rectangle {
                    id: jobRow
                    required property var modelData
                    width: parent.width
                    height: 48
                    radius: 8
                    color: jobMouse.containsMouse ? Theme.hoverOverlay : "transparent"
                    border.width: 1
                    border.color: Theme.outlineVariant
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.right: due.left
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: jobRow.modelData.title
                        elide: Text.ElideRight
                        font: Theme.bodyMedium
                        color: Theme.onSurface
                    }
                    Muted {
                        id: due
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: jobRow.modelData.due
                    }
                    MouseArea {
                        id: jobMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: inspector.openJobRequested(jobRow.modelData.id) // qmllint disable unqualified
                    }
                }
            }
        }
    }
}
