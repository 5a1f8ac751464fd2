import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The Reports page: the week's planned time, completed and open jobs, teams and open
// problems, the daily load of the current week and what needs attention.
Item {
    id: screen
    objectName: "insightsScreen"

    property PellivaneState state

    InsightsScreenModel {
        id: figures
        state: screen.state
        active: screen.visible
    }

    component Section: Column {
        id: section
        property string title
        default property alias body: holder.data
        width: parent ? parent.width : 0
        spacing: 14
        topPadding: 20
        bottomPadding: 20
        leftPadding: 8
        rightPadding: 8
        Rectangle { width: section.width - 16; height: 1; color: Theme.outlineVariant }
        WorkspaceLabel { text: section.title; font.pixelSize: Theme.sectionTitle.pixelSize; font.weight: Font.Normal }
        Column { id: holder; width: section.width - 16; spacing: 0 }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: page.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: page
            x: 16
            y: 16
            width: screen.width - 32
            spacing: 12

            Item {
                width: parent.width
                height: exportButton.implicitHeight
                WorkspaceButton {
                    id: exportButton
                    objectName: "exportReport"
                    anchors.right: parent.right
                    variant: "outlined"
                    iconName: "download"
                    text: "Export report"
                    onClicked: WordDocumentExport.exportWordDocument(screen, "Brelt progress report", figures.report(),
                                                                     screen.state)
                }
            }

            Flow {
                id: cards
                width: parent.width
                spacing: 12
                Repeater {
                    model: figures.metrics
                    Rectangle {
                        id: metric
                        required property string title
                        required property string value
                        required property string detail
                        required property string icon
                        objectName: "metric-" + title
                        width: figures.cardWidth(cards.width) // qmllint disable unqualified
                        // Tall enough for its three lines at any text size.
                        height: Math.max(96, metricLines.implicitHeight + 28)
                        radius: 12
                        color: Theme.surface
                        border.color: Theme.outlineVariant
                        RowLayout {
                            anchors.fill: parent
                            anchors.margins: 14
                            spacing: 14
                            Rectangle {
                                implicitWidth: 46
                                implicitHeight: 46
                                radius: 23
                                color: Theme.primaryContainer
                                WorkspaceIcon { anchors.centerIn: parent; width: 22; height: 22; name: metric.icon; color: Theme.primary }
                            }
                            ColumnLayout {
                                id: metricLines
                                Layout.fillWidth: true
                                spacing: 1
                                WorkspaceLabel { text: metric.title; color: Theme.onSurfaceVariant; font.pixelSize: Theme.detail.pixelSize }
                                WorkspaceLabel {
                                    objectName: "metricValue"
                                    text: metric.value
                                    font.pixelSize: Theme.headlineSmall.pixelSize
                                    font.weight: Font.Black
                                }
                                WorkspaceLabel {
                                    objectName: "metricDetail"
                                    Layout.fillWidth: true
                                    text: metric.detail
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.pixelSize: Theme.detail.pixelSize
                                    color: Theme.onSurfaceVariant
                                }
                            }
                        }
                    }
                }
            }

            Section {
                title: "Weekly load"
                Row {
                    width: parent.width
                    height: 260
                    Repeater {
                        model: figures.bars
                        Item {
                            id: bar
                            required property string day
                            required property string label
                            required property real barHeight
                            required property bool today
                            width: parent.width / 7
                            height: 260
                            Column {
                                anchors.bottom: parent.bottom
                                anchors.horizontalCenter: parent.horizontalCenter
                                spacing: 6
                                WorkspaceLabel {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: bar.label
                                    font.pixelSize: Theme.caption.pixelSize
                                }
                                Rectangle {
                                    objectName: "bar-" + bar.day
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    width: 28
                                    radius: 6
                                    height: bar.barHeight
                                    color: bar.today ? Theme.primary : Theme.primaryContainer
                                    Behavior on height {
                                        NumberAnimation {
                                            duration: screen.state && screen.state.settings.reduceMotion ? 0 : 300 // qmllint disable unqualified
                                        }
                                    }
                                }
                                WorkspaceLabel {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: bar.day
                                    font.weight: Font.Bold
                                }
                            }
                        }
                    }
                }
            }

            Section {
                title: "Compliance attention"
                Repeater {
                    model: figures.attention
                    Column {
                        id: attentionRow
                        required property string icon
                        required property string title
                        required property string subtitle
                        required property int index
                        width: parent.width
                        Rectangle { visible: attentionRow.index > 0; width: parent.width; height: 1; color: Theme.outlineVariant }
                        RowLayout {
                            width: parent.width
                            spacing: 14
                            WorkspaceIcon { width: 22; height: 22; name: attentionRow.icon; color: Theme.primary }
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.topMargin: 10
                                Layout.bottomMargin: 10
                                WorkspaceLabel {
                                    objectName: "attentionTitle"
                                    text: attentionRow.title
                                    font.weight: Font.DemiBold
                                }
                                WorkspaceLabel {
                                    Layout.fillWidth: true
                                    text: attentionRow.subtitle
                                    color: Theme.onSurfaceVariant
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
