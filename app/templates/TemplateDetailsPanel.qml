import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// "Template details" beside the inspector's tabs: the template's facts, then creating a Job
// with it, duplicating it and deleting it.
Item {
    id: panel
    property var facts: ({})
    property ThemeData theme: Theme
    signal createJob()
    signal duplicate()
    signal remove()

    component DetailValue: Column {
        property string caption
        property string value
        spacing: 2
        width: parent ? parent.width : 0
        Text { textFormat: Text.PlainText; text: parent.caption; font: Theme.labelSmall; color: Theme.onSurfaceVariant }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: parent.value
            wrapMode: Text.Wrap
            font: Theme.bodyMedium
            color: Theme.onSurface
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 8
        radius: 10
        color: panel.theme.surfaceContainerLow
        border.width: 1
        border.color: panel.theme.outlineVariant
        Flickable {
            anchors.fill: parent
            anchors.margins: 14
            clip: true
            contentHeight: details.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: details
                width: parent.width
                spacing: 12
                Text { textFormat: Text.PlainText; text: "Template details"; font: panel.theme.titleSmall; color: panel.theme.onSurface }
                DetailValue { objectName: "templates-detail-category"; caption: "Category"; value: panel.facts.category || "" }
                DetailValue { objectName: "templates-detail-updated"; caption: "Last updated"; value: panel.facts.lastUpdated || "" }
                DetailValue { objectName: "templates-detail-fields"; caption: "Number of fields"; value: panel.facts.fieldCount || "" }
                DetailValue { objectName: "templates-detail-jobs"; caption: "Jobs using template"; value: panel.facts.jobCount || "" }
                Item { width: 1; height: 4 }
                WorkspaceButton {
                    objectName: "templates-create-job"
                    width: parent.width
                    text: "Create Job with template"
                    iconName: "briefcase"
                    wrapLabel: true
                    onClicked: panel.createJob()
                }
                Text {
                    width: parent.width
                    textFormat: Text.PlainText
                    text: "Create a Job, then fill out its form."
                    wrapMode: Text.Wrap
                    font: panel.theme.bodySmall
                    color: panel.theme.onSurfaceVariant
                }
                WorkspaceButton {
                    objectName: "templates-duplicate"
                    width: parent.width
                    text: "Duplicate"
                    variant: "outlined"
                    onClicked: panel.duplicate()
                }
                WorkspaceButton {
                    id: more
                    objectName: "templates-more"
                    width: parent.width
                    text: "More options"
                    variant: "text"
                    onClicked: moreMenu.popup(more, 0, more.height)
                }
                Menu {
                    id: moreMenu
                    MenuItem {
                        objectName: "templates-delete"
                        text: "Delete template"
                        onTriggered: panel.remove()
                    }
                }
            }
        }
    }
}
