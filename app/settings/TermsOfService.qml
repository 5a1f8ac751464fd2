import QtQuick
import QtQuick.Controls.Basic
import Brelt

// The Terms of Service: a heading with the effective date, an introduction and the fourteen
// numbered articles, whose titles and bodies can be selected and copied.
Column {
    id: terms
    objectName: "settings-terms"
    required property ReferenceSettingsScreenState settings
    spacing: 0

    Row {
        spacing: 14
        Rectangle {
            width: 42
            height: 42
            radius: 10
            color: Theme.primaryContainer
            WorkspaceIcon { anchors.centerIn: parent; width: 21; height: 21; name: "description"; color: Theme.onPrimaryContainer }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text { text: "Brelt Terms of Service"; color: Theme.onSurface; font.pointSize: 18 * 0.75 * Theme.textScale; font.bold: true }
            Text { text: "Effective 6 September 2026 · Brelt 2.5"; color: Theme.onSurfaceVariant; font.pointSize: 12 * 0.75 * Theme.textScale }
        }
    }
    Item { width: 1; height: 18 }
    Rectangle {
        width: terms.width
        height: intro.implicitHeight + 28
        radius: 10
        color: Theme.surfaceContainerLow
        border.color: Theme.outlineVariant
        Text {
            id: intro
            x: 14
            y: 14
            width: parent.width - 28
            wrapMode: Text.Wrap
            lineHeight: 1.5
            color: Theme.onSurface
            font: Theme.bodyMedium
            text: "These terms explain your rights and responsibilities when using the Brelt Windows app, its online services and Brelt Assistant. By creating an account or continuing to use Brelt, you agree to these terms."
        }
    }
    Item { width: 1; height: 8 }
    Repeater {
        model: terms.settings.termsArticles
        delegate: Column {
            id: article
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property TermsOfService outerTerms: terms // qmllint disable unqualified
            required property string number
            required property string title
            required property string body
            required property bool last
            objectName: "settings-terms-article-" + article.number
            width: article.outerTerms.width
            Item {
                width: parent.width
                height: articleRow.height + 36
                Row {
                    id: articleRow
                    y: 18
                    width: parent.width
                    Text {
                        width: 30
                        text: article.number
                        color: Theme.primary
                        font.pointSize: 12 * 0.75 * Theme.textScale
                        font.bold: true
                        font.letterSpacing: 0.4
                    }
                    Column {
                        width: parent.width - 30
                        spacing: 7
                        TextEdit {
                            objectName: "settings-terms-title-" + article.number
                            width: parent.width
                            readOnly: true
                            selectByMouse: true
                            wrapMode: Text.Wrap
                            textFormat: TextEdit.PlainText
                            text: article.title
                            color: Theme.onSurface
                            selectionColor: Theme.primary
                            selectedTextColor: Theme.onPrimary
                            font.pointSize: 15 * 0.75 * Theme.textScale
                            font.bold: true
                        }
                        TextEdit {
                            objectName: "settings-terms-body-" + article.number
                            width: parent.width
                            readOnly: true
                            selectByMouse: true
                            wrapMode: Text.Wrap
                            textFormat: TextEdit.PlainText
                            text: article.body
                            color: Theme.onSurface
                            selectionColor: Theme.primary
                            selectedTextColor: Theme.onPrimary
                            font.pointSize: 13 * 0.75 * Theme.textScale
                        }
                    }
                }
            }
            Rectangle {
                objectName: "settings-terms-divider-" + article.number
                visible: !article.last
                width: parent.width
                height: 1
                color: Theme.outlineVariant
            }
        }
    }
}
