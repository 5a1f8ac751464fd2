import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The saved conversations at the left of the Assistant page: a new one, a search and a
// filter, then today's and earlier ones. A right-click or a long press asks to delete one.
Rectangle {
    id: directory
    required property AssistantScreenState page
    signal deleteRequested(string id)
    objectName: "assistant-directory"
    color: Theme.surfaceContainerLow

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 12

        WorkspaceButton {
            objectName: "assistant-new-conversation"
            Layout.fillWidth: true
            Layout.minimumHeight: 44
            iconName: "add"
            text: "New conversation"
            enabled: !directory.page.busy
            onClicked: directory.page.newConversation()
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            WorkspaceTextField {
                id: search
                objectName: "assistant-history-search"
                Layout.fillWidth: true
                placeholderText: "Search conversations…"
                leftPadding: 34
                text: directory.page.searchText
                onTextEdited: directory.page.searchText = text
                WorkspaceIcon {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    name: "search"
                    color: Theme.onSurfaceVariant
                }
            }
            Rectangle {
                id: filterButton
                objectName: "assistant-history-filter"
                width: 36
                height: 36
                radius: 8
                color: "transparent"
                border.width: 1
                border.color: directory.page.historyFilter !== "all" ? Theme.primary : Theme.outlineVariant
                Accessible.role: Accessible.Button
                Accessible.name: "Filter conversations"
                WorkspaceIcon {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    name: "filter"
                    color: directory.page.historyFilter !== "all" ? Theme.primary : Theme.onSurfaceVariant
                }
                HoverHandler { id: filterHover }
                WorkspaceToolTip {
                    visible: filterHover.hovered
                    text: "Filter conversations"
                }
                TapHandler { onTapped: filterMenu.popup(filterButton, 0, filterButton.height + 4) }
                Menu {
                    id: filterMenu
                    objectName: "assistant-history-filter-menu"
                    MenuItem {
                        objectName: "assistant-history-filter-all"
                        text: "All"
                        checkable: true
                        checked: directory.page.historyFilter === "all"
                        onTriggered: directory.page.chooseFilter("all")
                    }
                    MenuItem {
                        objectName: "assistant-history-filter-today"
                        text: "Today"
                        checkable: true
                        checked: directory.page.historyFilter === "today"
                        onTriggered: directory.page.chooseFilter("today")
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            WorkspaceText {
                objectName: "assistant-history-empty"
                anchors.centerIn: parent
                visible: directory.page.directoryEmpty
                text: "No conversations found."
                font: Theme.bodyMedium
                color: Theme.onSurfaceVariant
            }

            ListView {
                highlightFollowsCurrentItem: false
                id: list
                objectName: "assistant-history-list"
                anchors.fill: parent
                visible: !directory.page.directoryEmpty
                clip: true
                model: directory.page.directory
                boundsBehavior: Flickable.StopAtBounds
                delegate: Item {
                    id: line
                    // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                    readonly property AssistantConversationDirectory outerDirectory: directory // qmllint disable unqualified
                    readonly property ListView outerList: list // qmllint disable unqualified
                    required property string recordId
                    required property string kind
                    required property string title
                    required property string time
                    required property bool selected
                    width: line.outerList.width
                    height: kind === "label" ? 30 : (kind === "more" ? 40 : 42)

                    WorkspaceText {
                        objectName: line.kind === "label" ? "assistant-history-label-" + line.title : ""
                        visible: line.kind === "label"
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 6
                        x: 8
                        text: line.title
                        font.family: Theme.labelSmall.family
                        font.pixelSize: Math.round(11 * Theme.textScale)
                        font.weight: Font.Black
                        color: Theme.onSurfaceVariant
                    }

                    WorkspaceButton {
                        objectName: line.kind === "more" ? "assistant-history-more" : ""
                        visible: line.kind === "more"
                        variant: "text"
                        text: line.title
                        onClicked: line.outerDirectory.page.toggleShowAllPrevious()
                    }

                    Rectangle {
                        objectName: line.kind === "conversation" ? "assistant-history-row-" + line.recordId : ""
                        visible: line.kind === "conversation"
                        anchors.fill: parent
                        radius: 8
                        color: line.selected ? Theme.primaryContainer
                                             : (rowHover.hovered ? Theme.surfaceContainerHigh : "transparent")
                        Accessible.role: Accessible.Button
                        Accessible.name: line.title
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            spacing: 10
                            WorkspaceIcon {
                                // A layout sizes its items by their Layout sizes, not their width;
                                // icons grow with the text.
                                Layout.preferredWidth: Math.round(16 * Theme.textScale)
                                Layout.preferredHeight: Layout.preferredWidth
                                name: "chat"
                                color: line.selected ? Theme.primary : Theme.onSurfaceVariant
                            }
                            WorkspaceText {
                                objectName: "assistant-history-title-" + line.recordId
                                Layout.fillWidth: true
                                text: line.title
                                wrapMode: Text.NoWrap
                                elide: Text.ElideRight
                                font.family: Theme.bodyMedium.family
                                font.pixelSize: Math.round(13 * Theme.textScale)
                                font.bold: line.selected
                                color: Theme.onSurface
                            }
                            WorkspaceText {
                                objectName: "assistant-history-time-" + line.recordId
                                wrapMode: Text.NoWrap
                                text: line.time
                                font: Theme.labelSmall
                                color: Theme.onSurfaceVariant
                            }
                        }
                        HoverHandler { id: rowHover }
                        MouseArea {
                            anchors.fill: parent
                            acceptedButtons: Qt.LeftButton | Qt.RightButton
                            onClicked: (mouse) => {
                                if (mouse.button === Qt.RightButton) line.outerDirectory.deleteRequested(line.recordId)
                                else line.outerDirectory.page.selectConversation(line.recordId)
                            }
                            onPressAndHold: line.outerDirectory.deleteRequested(line.recordId)
                        }
                    }
                }
            }
        }
    }
}
