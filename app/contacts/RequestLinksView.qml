import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The shared links of a received request, read only, each with Copy link and Open. Open asks
// first and hands the address to the browser only on "Open in browser".
ColumnLayout {
    id: view
    objectName: "inbox-shared-links"
    // RequestLink values.
    property var links: []
    // Where the message bars float; the window's overlay unless the owner says otherwise.
    property Item barParent: T.Overlay.overlay
    readonly property bool opening: linksState.opening

    spacing: 8

    RequestLinksViewState { id: linksState }
    Component { id: openConfirmation; RequestLinkOpenDialog {} }

    function copy(link) { view.bar.show(linksState.copy(link.uri), 4000) }
    function open(link) {
        if (!linksState.beginOpen()) return
        const asked = WorkspaceDialogs.showWorkspaceDialog(openConfirmation, view, { link: link })
        if (!asked) {
            linksState.finishOpen(false, "")
            view.bar.show("The link could not be opened. Use Copy link to open it in your browser.", 4000)
            return
        }
        // Dialogs come back typed as QObject; the linter of Qt 6.4 cannot see their signals.
        asked.finished.connect((yes) => { // qmllint disable type
            // A view that left the screen meanwhile opens nothing.
            const shown = view.visible && view.parent !== null
            const message = linksState.finishOpen(yes === true && shown, link.uri)
            if (message !== "") view.bar.show(message, 4000)
        })
    }

    Label { text: "Shared links"; font: Theme.titleSmall; color: Theme.onSurface }
    Repeater {
        model: view.links
        delegate: Rectangle {
            id: row
            required property var modelData
            required property int index
            objectName: "inbox-shared-link-" + index
            Layout.fillWidth: true
            implicitHeight: rowLayout.implicitHeight + 16
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: Theme.outlineVariant
            RowLayout {
                id: rowLayout
                anchors.fill: parent
                anchors.margins: 8
                spacing: 8
                WorkspaceIcon {
                    Layout.alignment: Qt.AlignTop
                    name: RequestLinkRules.kindIcon(row.modelData.kind)
                    color: Theme.primary
                    implicitWidth: 20
                    implicitHeight: 20
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    WorkspaceLabel {
                        Layout.fillWidth: true
                        text: row.modelData.label
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: Theme.onSurface
                        font: Theme.bodyMedium
                    }
                    WorkspaceLabel {
                        Layout.fillWidth: true
                        text: row.modelData.kindLabel + " \u00b7 " + row.modelData.host
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: Theme.onSurfaceVariant
                        font: Theme.bodySmall
                        HoverHandler { id: hostHover }
                        WorkspaceToolTip { visible: hostHover.hovered; text: row.modelData.uri }
                    }
                }
                WorkspaceButton {
                    objectName: "inbox-link-copy-" + row.index
                    variant: "text"
                    text: "Copy link"
                    onClicked: view.copy(row.modelData) // qmllint disable unqualified
                }
                WorkspaceButton {
                    objectName: "inbox-link-open-" + row.index
                    variant: "text"
                    iconName: "arrow_forward"
                    text: "Open"
                    enabled: !linksState.opening // qmllint disable unqualified
                    onClicked: view.open(row.modelData) // qmllint disable unqualified
                }
            }
        }
    }

    property MessageBar bar: MessageBar { objectName: "inbox-shared-links-bar"; parent: view.barParent }
}
