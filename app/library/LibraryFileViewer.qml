import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// The read-only preview of one Library file over the screen: a picture or PDF page with
// zoom (and paging for a PDF), or the reading view of a .docx or text file.
WorkspaceDialog {
    id: dialog
    objectName: "library-file-viewer"
    property PellivaneState state: null
    // A Library file by id, or any file as {name, path, changeTime} (team files).
    property string fileId: ""
    property var item: fileId !== "" ? LibraryFiles.item(state, fileId) : ({})
    readonly property real windowWidth: parent ? parent.width : 1200
    readonly property real windowHeight: parent ? parent.height : 900
    readonly property string kind: viewer.kind
    readonly property string itemName: (item && item.name) || ""
    readonly property bool visual: kind === "image" || kind === "pdf"

    dialogWidth: Math.min(windowWidth - 24, 1180) - leftPadding - rightPadding
    width: Math.min(windowWidth - 24, 1180)
    padding: windowWidth >= 600 ? 20 : 12

    LibraryFileViewerState {
        id: viewer
        state: dialog.state
        item: dialog.item
    }
    onClosed: viewer.close()

    function showDialog(component, properties) {
        return WorkspaceDialogs.showWorkspaceDialog(component, dialog.contentItem, properties)
    }
    function askThenOpen() {
        const question = viewer.openQuestion()
        if (question === "") { viewer.openOriginal(false); return }
        const asked = showDialog(openQuestionDialog, { text: question })
        if (asked) asked.finished.connect(function(result) { if (result === true) viewer.openOriginal(true) })
    }
    Component {
        id: openQuestionDialog
        WorkspaceDialog {
            id: ask
            property string text
            title: "Open this file?"
            WorkspaceText { width: parent.width; text: ask.text }
            actions: [
                WorkspaceButton { text: "Cancel"; variant: "text"; onClicked: ask.done(false) },
                WorkspaceButton { objectName: "library-open-anyway"; text: "Open"; onClicked: ask.done(true) }
            ]
        }
    }

    Item {
        id: frame
        objectName: "library-viewer-frame"
        width: parent.width
        height: Math.min(dialog.windowHeight - 24, 940) - dialog.topPadding - dialog.bottomPadding
        focus: true
        Component.onCompleted: forceActiveFocus()
        Keys.onPressed: (event) => {
            if (dialog.kind !== "pdf") return
            if (event.key === Qt.Key_PageDown) { viewer.changePage(1); event.accepted = true }
            else if (event.key === Qt.Key_PageUp) { viewer.changePage(-1); event.accepted = true }
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                WorkspaceIcon {
                    name: dialog.kind === "image" ? "image" : (dialog.kind === "pdf" ? "pdf" : "document")
                    color: dialog.theme.primary
                    Layout.preferredWidth: 26
                    Layout.preferredHeight: 26
                }
                Column {
                    Layout.fillWidth: true
                    WorkspaceText {
                        objectName: "library-viewer-title"
                        width: parent.width
                        text: dialog.itemName
                        font: dialog.theme.titleMedium
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    WorkspaceText {
                        width: parent.width
                        text: "Local preview \u00B7 Read only"
                        font: dialog.theme.bodySmall
                        color: dialog.theme.onSurfaceVariant
                    }
                }
                WorkspaceIconButton {
                    objectName: "library-preview-close"
                    iconName: "close"
                    tooltip: "Close preview"
                    onClicked: dialog.close()
                }
            }
            WorkspaceDivider { Layout.fillWidth: true }

            Flow {
                Layout.fillWidth: true
                spacing: 8
                Row {
                    visible: dialog.kind === "pdf"
                    spacing: 4
                    WorkspaceIconButton {
                        objectName: "pdf-previous-page"
                        iconName: "arrow_back"
                        tooltip: "Previous page"
                        enabled: viewer.canGoBack
                        onClicked: viewer.changePage(-1)
                    }
                    WorkspaceText {
                        objectName: "pdf-page-label"
                        anchors.verticalCenter: parent.verticalCenter
                        text: viewer.pageLabel
                        wrapMode: Text.NoWrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    WorkspaceIconButton {
                        objectName: "pdf-next-page"
                        iconName: "arrow_forward"
                        tooltip: "Next page"
                        enabled: viewer.canGoForward
                        onClicked: viewer.changePage(1)
                    }
                }
                Row {
                    visible: dialog.visual
                    spacing: 4
                    WorkspaceButton {
                        objectName: "library-zoom-out"
                        variant: "text"
                        text: "Zoom out"
                        enabled: viewer.canZoomOut
                        onClicked: viewer.zoom(0.8)
                    }
                    WorkspaceText {
                        objectName: "library-zoom-label"
                        anchors.verticalCenter: parent.verticalCenter
                        text: viewer.scaleLabel
                        wrapMode: Text.NoWrap
                    }
                    WorkspaceButton {
                        objectName: "library-zoom-in"
                        variant: "text"
                        text: "Zoom in"
                        enabled: viewer.canZoomIn
                        onClicked: viewer.zoom(1.25)
                    }
                    WorkspaceButton {
                        objectName: "library-zoom-fit"
                        variant: "text"
                        text: "Fit to window"
                        enabled: viewer.canZoom
                        onClicked: viewer.fit()
                    }
                }
                WorkspaceButton {
                    objectName: "library-preview-open-original"
                    variant: "outlined"
                    text: "Open original"
                    iconName: "arrow_forward"
                    enabled: !viewer.opening
                    onClicked: dialog.askThenOpen()
                }
            }

            Repeater {
                model: [
                    { text: viewer.openError, warn: true },
                    { text: viewer.documentNotice, warn: false },
                    { text: viewer.truncated ? "This is a shortened preview. Open the original to read all content." : "", warn: true }
                ]
                Rectangle {
                    required property var modelData
                    visible: modelData.text !== ""
                    Layout.fillWidth: true
                    implicitHeight: visible ? noticeText.implicitHeight + 12 : 0
                    radius: 6
                    color: modelData.warn ? dialog.theme.errorContainer : dialog.theme.surfaceContainerHigh
                    WorkspaceText {
                        id: noticeText
                        objectName: "library-viewer-notice"
                        x: 10
                        y: 6
                        width: parent.width - 20
                        text: parent.modelData.text
                        font: dialog.theme.bodySmall // qmllint disable unqualified
                        color: parent.modelData.warn ? dialog.theme.onErrorContainer : dialog.theme.onSurfaceVariant
                    }
                }
            }

            Item {
                id: body
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true

                Column {
                    visible: viewer.loading
                    anchors.centerIn: parent
                    spacing: 10
                    BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: viewer.loading }
                    WorkspaceText { text: "Loading preview\u2026"; color: dialog.theme.onSurfaceVariant }
                }

                Column {
                    id: errorView
                    objectName: "library-viewer-error"
                    readonly property string sentence: viewer.error !== "" ? viewer.error
                        : "No readable text was found. The document may contain only images. Open the original to view its contents."
                    visible: !viewer.loading && (viewer.error !== "" || (viewer.hasDocument && viewer.blocks.length === 0))
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 32, 480)
                    spacing: 10
                    WorkspaceIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "document"; color: dialog.theme.onSurfaceVariant; width: 34; height: 34 }
                    WorkspaceText { width: parent.width; horizontalAlignment: Text.AlignHCenter; text: "Preview unavailable"; font: dialog.theme.titleMedium }
                    WorkspaceText {
                        objectName: "library-viewer-error-text"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: errorView.sentence
                        color: dialog.theme.onSurfaceVariant
                    }
                    WorkspaceButton {
                        objectName: "library-viewer-retry"
                        anchors.horizontalCenter: parent.horizontalCenter
                        variant: "outlined"
                        text: "Try again"
                        onClicked: viewer.reload()
                    }
                }

                Flickable {
                    id: visualArea
                    objectName: "library-visual-preview-" + viewer.page
                    visible: !viewer.loading && viewer.error === "" && viewer.hasVisual
                    anchors.fill: parent
                    contentWidth: width * viewer.scale
                    contentHeight: height * viewer.scale
                    boundsBehavior: Flickable.StopAtBounds
                    PreviewPicture {
                        objectName: "library-viewer-picture"
                        width: visualArea.contentWidth
                        height: visualArea.contentHeight
                        image: viewer.image
                        Accessible.role: Accessible.Graphic
                        Accessible.name: dialog.kind === "pdf"
                            ? "Page " + (viewer.page + 1) + " of " + dialog.itemName
                            : dialog.itemName
                    }
                    WheelHandler {
                        acceptedModifiers: Qt.ControlModifier
                        onWheel: (event) => viewer.zoom(event.angleDelta.y > 0 ? 1.25 : 0.8)
                    }
                    PinchHandler {
                        target: null
                        onActiveScaleChanged: if (active) viewer.zoom(activeScale > 1 ? 1.05 : 0.95)
                    }
                }

                ListView {
                    highlightFollowsCurrentItem: false
                    id: reading
                    objectName: "library-reading-view"
                    visible: !viewer.loading && viewer.error === "" && viewer.blocks.length > 0
                    anchors.fill: parent
                    clip: true
                    spacing: 12
                    model: viewer.blocks
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
                    onModelChanged: positionViewAtBeginning()
                    delegate: Item {
                        id: block
                        required property var modelData
                        width: reading.width - 16 // qmllint disable unqualified
                        height: content.height
                        readonly property bool isTable: modelData.columns > 0
                        readonly property int level: modelData.level
                        Item {
                            id: content
                            width: Math.min(block.width, 950)
                            x: (block.width - width) / 2
                            height: block.isTable ? table.height : text.implicitHeight
                            TextEdit {
                                id: text
                                visible: !block.isTable
                                width: parent.width
                                readOnly: true
                                selectByMouse: true
                                textFormat: TextEdit.PlainText
                                wrapMode: TextEdit.Wrap
                                text: block.modelData.text
                                color: dialog.theme.onSurface // qmllint disable unqualified
                                selectionColor: dialog.theme.primaryContainer // qmllint disable unqualified
                                selectedTextColor: dialog.theme.onPrimaryContainer // qmllint disable unqualified
                                font.family: dialog.kind === "text" && block.level === 0 ? "monospace" : dialog.theme.bodyLarge.family // qmllint disable unqualified
                                font.pixelSize: block.level > 0 ? Math.max(16, 27 - 2 * block.level) : dialog.theme.bodyLarge.pixelSize // qmllint disable unqualified
                                font.weight: block.level > 0 ? 600 : Font.Normal
                            }
                            Flickable {
                                id: table
                                visible: block.isTable
                                width: parent.width
                                height: visible ? grid.height : 0
                                contentWidth: grid.width
                                contentHeight: grid.height
                                flickableDirection: Flickable.HorizontalFlick
                                boundsBehavior: Flickable.StopAtBounds
                                clip: true
                                Grid {
                                    id: grid
                                    objectName: "library-reading-table"
                                    columns: Math.max(1, block.modelData.columns)
                                    Repeater {
                                        model: {
                                            const cells = []
                                            const rows = block.modelData.table
                                            for (let r = 0; r < rows.length; ++r)
                                                for (let c = 0; c < rows[r].length; ++c) cells.push(rows[r][c])
                                            return cells
                                        }
                                        Rectangle {
                                            required property string modelData
                                            width: 190
                                            height: Math.max(32, cellText.implicitHeight + 12)
                                            color: "transparent"
                                            border.width: 1
                                            border.color: dialog.theme.outlineVariant // qmllint disable unqualified
                                            TextEdit {
                                                id: cellText
                                                x: 6
                                                y: 6
                                                width: parent.width - 12
                                                readOnly: true
                                                selectByMouse: true
                                                textFormat: TextEdit.PlainText
                                                wrapMode: TextEdit.Wrap
                                                text: parent.modelData
                                                color: dialog.theme.onSurface // qmllint disable unqualified
                                                font: dialog.theme.bodyMedium // qmllint disable unqualified
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
