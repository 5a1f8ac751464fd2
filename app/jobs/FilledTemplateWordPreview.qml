import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// The filled form drawn as paper pages, one per section of every template, beside the form
// while it is filled in. `pages` comes from JobFormState.previewPages.
Rectangle {
    id: preview
    property ThemeData theme: Theme
    property var pages: []

    objectName: "filledTemplatePreview"
    color: theme.dark ? "#3A3D3B" : "#E4E6E3"
    radius: 10
    clip: true

    Rectangle {
        id: strip
        width: parent.width
        height: 40
        color: preview.theme.surfaceContainer
        radius: 10
        Row {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            WorkspaceIcon { name: "document"; color: preview.theme.primary; width: 17; height: 17; anchors.verticalCenter: parent.verticalCenter }
            Text { textFormat: Text.PlainText; text: "DOCUMENT PREVIEW"; color: preview.theme.onSurfaceVariant; font.family: preview.theme.labelSmall.family; font.pixelSize: 11; font.bold: true; font.letterSpacing: 1.2; anchors.verticalCenter: parent.verticalCenter }
        }
    }

    ListView {
        highlightFollowsCurrentItem: false
        id: pageList
        objectName: "filledTemplatePages"
        y: strip.height
        width: parent.width
        height: parent.height - strip.height
        clip: true
        spacing: 18
        topMargin: 16
        bottomMargin: 16
        model: preview.pages
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: FilledTemplatePage {
            required property var modelData
            x: 16
            width: pageList.width - 32 // qmllint disable unqualified
            page: modelData
        }
    }
}
