import QtQuick
import QtQuick.Controls.Basic
import Qt.labs.folderlistmodel
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The program's own file chooser, for a platform whose file dialog picks one file only: it
// walks the folders and ticks as many files as the person wants. "Open" closes it with the
// addresses of the ticked files in the order they were ticked; Cancel or a click outside
// gives nothing.
WorkspaceDialog {
    id: chooser
    objectName: "fileChooser"
    dialogWidth: 520
    property url folder
    // Patterns such as "*.png"; empty shows every file.
    property var patterns: []
    // The ticked files' addresses (file URLs).
    property var chosen: []
    readonly property string folderPath: chooser.localPath(chooser.folder)

    function localPath(url) {
        const text = decodeURIComponent(url.toString())
        return text.startsWith("file://") ? text.substring(7) : text
    }
    function toggle(path) {
        const at = chooser.chosen.indexOf(path)
        const next = Array.from(chooser.chosen)
        if (at >= 0) next.splice(at, 1)
        else next.push(path)
        chooser.chosen = next
    }

    Row {
        width: parent.width
        spacing: 8
        WorkspaceIconButton {
            id: up
            objectName: "fileChooserUp"
            iconName: "arrow_back"
            tooltip: "Up one folder"
            enabled: chooser.folderPath !== "/"
            onClicked: chooser.folder = entries.parentFolder
        }
        WorkspaceText {
            objectName: "fileChooserFolder"
            width: parent.width - up.width - 8
            anchors.verticalCenter: parent.verticalCenter
            text: chooser.folderPath
            wrapMode: Text.NoWrap
            elide: Text.ElideLeft
            color: chooser.theme.onSurfaceVariant
        }
    }

    Rectangle {
        width: parent.width
        height: 320
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: chooser.theme.outlineVariant
        ListView {
            id: list
            objectName: "fileChooserList"
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            model: FolderListModel {
                id: entries
                folder: chooser.folder
                nameFilters: chooser.patterns
                showDirsFirst: true
                showDotAndDotDot: false
                sortCaseSensitive: false
            }
            delegate: ItemDelegate {
                id: entry
                required property string fileName
                required property url fileUrl
                required property bool fileIsDir
                readonly property string path: String(fileUrl)
                readonly property bool ticked: chooser.chosen.indexOf(path) >= 0 // qmllint disable unqualified
                objectName: "fileChooserEntry-" + fileName
                width: ListView.view.width
                height: Math.max(40, label.implicitHeight + 16)
                Accessible.name: fileIsDir ? "Folder " + fileName : fileName
                onClicked: {
                    if (entry.fileIsDir) chooser.folder = entry.fileUrl // qmllint disable unqualified
                    else chooser.toggle(entry.path)
                }
                background: Rectangle {
                    color: entry.ticked ? Qt.rgba(chooser.theme.primary.r, chooser.theme.primary.g, chooser.theme.primary.b, 0.08) // qmllint disable unqualified
                                        : (entry.hovered ? chooser.theme.hoverOverlay : "transparent")
                }
                contentItem: Row {
                    spacing: 10
                    CheckBox {
                        visible: !entry.fileIsDir
                        anchors.verticalCenter: parent.verticalCenter
                        checked: entry.ticked
                        Accessible.name: "Choose " + entry.fileName
                        onToggled: chooser.toggle(entry.path) // qmllint disable unqualified
                    }
                    WorkspaceIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 18
                        name: entry.fileIsDir ? "folder" : "file"
                        color: entry.fileIsDir ? chooser.theme.primary : chooser.theme.onSurfaceVariant // qmllint disable unqualified
                    }
                    WorkspaceText {
                        id: label
                        anchors.verticalCenter: parent.verticalCenter
                        width: entry.width - x - 12
                        text: entry.fileName
                        wrapMode: Text.NoWrap
                        elide: Text.ElideMiddle
                    }
                }
            }
        }
        WorkspaceText {
            visible: list.count === 0
            anchors.centerIn: parent
            text: "This folder has no files to choose."
            color: chooser.theme.onSurfaceVariant
        }
    }

    WorkspaceText {
        objectName: "fileChooserCount"
        width: parent.width
        text: chooser.chosen.length === 0 ? "Tick the files to add."
              : chooser.chosen.length + (chooser.chosen.length === 1 ? " file chosen" : " files chosen")
        color: chooser.theme.onSurfaceVariant
        font: chooser.theme.bodySmall
    }

    actions: [
        WorkspaceButton { objectName: "fileChooserCancel"; variant: "text"; text: "Cancel"; onClicked: chooser.done(undefined) },
        WorkspaceButton {
            objectName: "fileChooserOpen"
            text: "Open"
            enabled: chooser.chosen.length > 0
            onClicked: chooser.done(Array.from(chooser.chosen))
        }
    ]
}
