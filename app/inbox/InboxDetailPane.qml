import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The frame of every detail view of the Inbox: header with icon, title and close button, a
// reading area that fades in when its content changes and remembers its scroll position per
// content, and an action area that never takes more than a third of the window.
Rectangle {
    id: pane
    property string contentId: ""
    property string title: ""
    property string icon: "inbox"
    property bool closable: true
    property bool reduceMotion: false
    default property alias body: bodyColumn.data
    property alias actions: actionColumn.data
    signal close()

    readonly property bool reduced: reduceMotion || Theme.disableAnimations
    color: Theme.surface

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "inbox-inspector-header"
            Layout.fillWidth: true
            Layout.minimumHeight: 52
            Layout.leftMargin: 16
            Layout.rightMargin: 8
            spacing: 10
            WorkspaceIcon { name: pane.icon; implicitWidth: 17; implicitHeight: 17; color: Theme.onSurfaceVariant }
            WorkspaceLabel {
                Layout.fillWidth: true
                text: pane.title
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.onSurface
                font.family: Theme.labelLarge.family
                font.pixelSize: Math.round(12.5 * Theme.textScale)
                font.weight: Font.DemiBold
            }
            Item {
                implicitWidth: 36
                implicitHeight: 36
                WorkspaceIconButton {
                    objectName: "inbox-inspector-close"
                    visible: pane.closable
                    anchors.fill: parent
                    iconName: "close"
                    tooltip: "Close details"
                    onClicked: pane.close()
                }
            }
        }
        WorkspaceDivider { Layout.fillWidth: true }

        SmoothScroll {
            id: reading
            objectName: "inbox-inspector-scroll-" + pane.contentId
            Layout.fillWidth: true
            Layout.fillHeight: true
            reduceMotion: pane.reduced
            contentWidth: width
            contentHeight: bodyColumn.implicitHeight + 40
            Item {
                objectName: "inbox-inspector-content-fade"
                width: reading.width
                height: bodyColumn.implicitHeight + 40
                opacity: fade.value
                ColumnLayout {
                    id: bodyColumn
                    x: 16
                    y: 20
                    width: parent.width - 32
                    spacing: 12
                }
            }
            // Each content keeps its own scroll position while the page lives.
            property string shownId: ""
            function remember() {
                if (shownId !== "") PageStorage.setValue("inbox-inspector-reading-" + shownId, contentY)
            }
            onContentYChanged: remember()
        }
        WorkspaceDivider { Layout.fillWidth: true }
        Flickable {
            id: actionScroll
            objectName: "inbox-inspector-actions-" + pane.contentId
            Layout.fillWidth: true
            readonly property real limit: (pane.Window.height > 0 ? pane.Window.height : 800) * 0.32
            Layout.preferredHeight: Math.min(actionColumn.implicitHeight + 32, limit)
            contentHeight: actionColumn.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: actionScroll.contentHeight > actionScroll.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
            ColumnLayout {
                id: actionColumn
                x: 16
                y: 16
                width: actionScroll.width - 32
                spacing: 8
            }
        }
    }

    // The fade of the reading area when the content changes.
    QtObject {
        id: fade
        property real value: 1
    }
    NumberAnimation {
        id: fadeIn
        target: fade
        property: "value"
        from: 0.88
        to: 1
        duration: 180
        easing.type: Easing.OutCubic
    }
    onContentIdChanged: {
        if (reduced) { fadeIn.stop(); fade.value = 1 }
        else fadeIn.restart()
        reading.shownId = ""
        const key = "inbox-inspector-reading-" + contentId
        reading.contentY = PageStorage.contains(key) ? PageStorage.value(key) : 0
        reading.shownId = contentId
    }
    onReducedChanged: if (reduced) { fadeIn.stop(); fade.value = 1 }
    Component.onCompleted: reading.shownId = contentId
}
