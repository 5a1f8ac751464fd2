import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// Lines marked for the linter read this file's ids from inside a delegate or an inline
// component; the linter of Qt 6.4 does not follow ids into either.

// A template's form tried out as a job would show it, with the job form's own question
// inputs. Answers typed here live only in this view and are never saved.
Item {
    id: preview
    property string name: ""
    property string description: ""
    property string sectionsJson: "[]"
    property ThemeData theme: Theme

    // The job form's own question input; a build without it lists the questions by label.
    readonly property string inputSource: WorkspaceNavigation.viewSource("JobTemplateFieldInput")

    Component {
        id: plainQuestion
        Text {
            // The Loader that shows it, untyped: it carries the question's field map.
            readonly property var holder: parent
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: holder && holder.field ? holder.field.label : ""
            font: Theme.bodyMedium
            color: Theme.onSurface
        }
    }

    TemplateLivePreviewState {
        id: answers
        sectionsJson: preview.sectionsJson
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 24
            radius: 12
            color: preview.theme.primaryContainer
            RowLayout {
                id: header
                x: 14
                y: 12
                width: parent.width - 28
                spacing: 12
                WorkspaceIcon { name: "checklist"; color: preview.theme.onPrimaryContainer; implicitWidth: 24; implicitHeight: 24 }
                Column {
                    Layout.fillWidth: true
                    spacing: 2
                    Text { textFormat: Text.PlainText; text: "TEMPLATE PREVIEW"; font: preview.theme.labelSmall; color: preview.theme.onPrimaryContainer }
                    Text {
                        objectName: "templatePreviewName"
                        width: parent.width
                        textFormat: Text.PlainText
                        text: preview.name.trim() === "" ? "Untitled template" : preview.name.trim()
                        elide: Text.ElideRight
                        font: preview.theme.titleMedium
                        color: preview.theme.onPrimaryContainer
                    }
                    Text {
                        visible: preview.description.trim() !== ""
                        width: parent.width
                        textFormat: Text.PlainText
                        text: preview.description.trim()
                        wrapMode: Text.Wrap
                        font: preview.theme.bodySmall
                        color: preview.theme.onPrimaryContainer
                    }
                }
                MetaChip { icon: "info"; text: "Not saved" }
            }
        }
        Text {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: "Try the questions here. Preview answers are not saved to a Job."
            font: preview.theme.bodySmall
            color: preview.theme.onSurfaceVariant
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            EmptyState {
                objectName: "templatePreviewEmpty"
                anchors.fill: parent
                visible: answers.empty
                icon: "checklist"
                title: "No sections yet"
                text: "Return to Build and add your first section."
            }
            ListView {
                highlightFollowsCurrentItem: false
                id: sectionList
                objectName: "templatePreviewSections"
                anchors.fill: parent
                visible: !answers.empty
                clip: true
                spacing: 12
                model: answers.sections
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: Rectangle {
                    id: card
                    required property string recordId
                    required property string title
                    required property bool noFields
                    width: sectionList.width - 10 // qmllint disable unqualified
                    height: cardColumn.implicitHeight + 28
                    radius: 12
                    // The job form's inputs are filled with the low container colour.
                    color: Theme.surface
                    border.width: 1
                    border.color: Theme.outlineVariant
                    Column {
                        id: cardColumn
                        x: 14
                        y: 14
                        width: parent.width - 28
                        spacing: 14
                        Text {
                            width: parent.width
                            textFormat: Text.PlainText
                            text: card.title
                            wrapMode: Text.Wrap
                            font: Theme.titleSmall
                            color: Theme.onSurface
                        }
                        Text {
                            visible: card.noFields
                            textFormat: Text.PlainText
                            text: "No fields in this section."
                            font: Theme.bodySmall
                            color: Theme.onSurfaceVariant
                        }
                        Repeater {
                            model: answers.fieldRows(card.recordId) // qmllint disable unqualified
                            delegate: Loader {
                                id: question
                                required property string recordId
                                required property var field
                                required property string answerKey
                                required property var value
                                width: cardColumn.width // qmllint disable unqualified
                                Component.onCompleted: {
                                    if (preview.inputSource === "") sourceComponent = plainQuestion // qmllint disable unqualified
                                    else setSource(preview.inputSource, { field: question.field, answerKey: question.answerKey,
                                                                          value: question.value, readOnly: false })
                                }
                                onValueChanged: if (item) item.value = question.value
                                onFieldChanged: if (item) item.field = question.field
                                Connections {
                                    target: question.item
                                    ignoreUnknownSignals: true
                                    function onChanged(value) {
                                        answers.setAnswer(card.recordId, question.field.id, value) // qmllint disable unqualified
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
