import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// Search over the whole local workspace. Every keystroke recomputes the results; opening a
// row closes the dialog, switches page and, after a short pause, opens the row's own
// dialog on the main window.
Popup {
    id: dialog
    // Plain text in the pop-up follows the enlarged text setting.
    font.pointSize: Theme.scaledPointSize
    objectName: "globalSearchDialog"

    property PellivaneState state
    // An item of the main window: what a result opens, it opens there.
    property Item context
    property bool barrierDismissible: true
    property bool autoDestroy: true

    function activate(row) {
        if (row < 0 || row >= results.count) return
        close()
        results.open(row, dialog.context)
    }

    // What Enter or Down do once the rows are those of what was typed: the search runs off
    // the UI thread, so the keys wait for it, in the order pressed, rather than act on older
    // rows or on each other's place.
    property var afterSearch: []
    function whenSearched(act) {
        if (afterSearch.length === 0 && results.flush()) act()
        else afterSearch = afterSearch.concat([act])
    }
    // The first row is shown chosen while the field has the keyboard (Enter opens it), so
    // Down moves on to the next row; in the list it moves one row further.
    function moveDown() {
        if (results.count === 0) return
        if (list.activeFocus) {
            list.incrementCurrentIndex()
            return
        }
        list.currentIndex = Math.min(1, results.count - 1)
        list.forceActiveFocus()
    }
    function openChosen() {
        if (results.count === 0) return
        activate(list.activeFocus ? list.currentIndex : 0)
    }

    GlobalSearchModel {
        id: results
        state: dialog.state
        query: field.text
        // New rows are written over the old ones; they are read from the top, as a fresh
        // list would be.
        onResultsChanged: {
            if (!list.activeFocus) list.currentIndex = 0
            list.positionViewAtBeginning()
        }
        onSettled: {
            const waiting = dialog.afterSearch
            dialog.afterSearch = []
            for (const act of waiting) act()
        }
    }

    modal: true
    dim: true
    focus: true
    padding: 0
    x: ((parent ? parent.width : 690) - width) / 2
    y: 72
    width: Math.min(690, (parent ? parent.width : 738) - 48)
    height: Math.min(590, (parent ? parent.height : 695) - 105)
    closePolicy: barrierDismissible ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.CloseOnEscape
    // Focused as the dialog starts to open, not once its motion ends, so that what is typed
    // straight after the shortcut lands in the field.
    onAboutToShow: field.forceActiveFocus()
    onClosed: if (autoDestroy) destroy()

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.48) }
    enter: WorkspaceDialogEnter {}
    exit: WorkspaceDialogExit {}
    background: Rectangle { color: Theme.surface; radius: 14; border.color: Theme.outlineVariant }

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 10
            WorkspaceIcon { width: 20; height: 20; name: "search"; color: Theme.onSurfaceVariant }
            TextField {
                id: field
                objectName: "globalSearchField"
                Layout.fillWidth: true
                placeholderText: "Search Jobs, schedule, templates, teams, people and files\u2026"
                background: null
                font.pixelSize: Theme.emphasis.pixelSize
                // The search runs once typing pauses; these keys act on what was typed last.
                // Typing again drops what Enter or Down left waiting for the older query.
                onTextChanged: dialog.afterSearch = []
                Keys.onReturnPressed: dialog.whenSearched(() => dialog.openChosen())
                Keys.onEnterPressed: dialog.whenSearched(() => dialog.openChosen())
                Keys.onDownPressed: dialog.whenSearched(() => dialog.moveDown())
            }
            Rectangle {
                implicitWidth: escLabel.implicitWidth + 10
                implicitHeight: escLabel.implicitHeight + 4
                radius: 4
                color: Theme.surfaceContainerLow
                border.color: Theme.outlineVariant
                WorkspaceLabel { id: escLabel; anchors.centerIn: parent; text: "ESC"; font.pixelSize: Theme.micro.pixelSize; color: Theme.onSurfaceVariant }
            }
            ToolButton {
                objectName: "globalSearchClose"
                text: "\u2715"
                ToolTip.visible: hovered
                ToolTip.text: "Close search"
                onClicked: dialog.close()
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.outlineVariant }
        WorkspaceLabel {
            objectName: "globalSearchCaption"
            Layout.margins: 12
            Layout.bottomMargin: 4
            text: results.caption
            font.pixelSize: Theme.caption.pixelSize
            font.letterSpacing: 0.8
            color: Theme.onSurfaceVariant
        }

        ListView {
            highlightFollowsCurrentItem: false
            id: list
            objectName: "globalSearchResults"
            visible: results.count > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 3
            model: results
            keyNavigationEnabled: true
            Keys.onReturnPressed: dialog.activate(currentIndex)
            Keys.onEnterPressed: dialog.activate(currentIndex)
            Keys.onUpPressed: {
                if (currentIndex <= 0) field.forceActiveFocus()
                else decrementCurrentIndex()
            }
            delegate: Column {
                id: entry
                required property int index
                required property string title
                required property string subtitle
                required property string group
                required property string icon
                required property string heading
                width: ListView.view.width
                WorkspaceLabel {
                    visible: entry.heading !== ""
                    leftPadding: 14
                    topPadding: 8
                    bottomPadding: 4
                    text: entry.heading
                    font.pixelSize: Theme.detail.pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.onSurfaceVariant
                }
                ItemDelegate {
                    id: resultRow
                    objectName: "searchRow-" + entry.title
                    width: parent.width
                    highlighted: entry.ListView.isCurrentItem
                    onClicked: dialog.activate(entry.index) // qmllint disable unqualified
                    background: Rectangle {
                        color: resultRow.hovered || resultRow.highlighted ? Qt.rgba(Theme.primaryContainer.r, Theme.primaryContainer.g, Theme.primaryContainer.b, 0.35) : "transparent"
                        radius: 10
                    }
                    contentItem: RowLayout {
                        spacing: 12
                        Rectangle {
                            implicitWidth: 40
                            implicitHeight: 40
                            radius: 10
                            color: Theme.surfaceContainerHigh
                            WorkspaceIcon { anchors.centerIn: parent; width: 20; height: 20; name: entry.icon; color: Theme.primary }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            WorkspaceLabel {
                                Layout.fillWidth: true
                                text: entry.title
                                font.weight: Font.Bold
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            WorkspaceLabel {
                                Layout.fillWidth: true
                                text: entry.subtitle
                                color: Theme.onSurfaceVariant
                                font.pixelSize: Theme.detail.pixelSize
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                        Rectangle {
                            implicitWidth: pill.implicitWidth + 14
                            implicitHeight: pill.implicitHeight + 6
                            radius: height / 2
                            color: Theme.surfaceContainerHigh
                            Row {
                                id: pill
                                anchors.centerIn: parent
                                spacing: 4
                                WorkspaceLabel { id: pillText; text: entry.group; font.pixelSize: Theme.caption.pixelSize; anchors.verticalCenter: parent.verticalCenter }
                                WorkspaceIcon { name: "arrow_forward"; width: 12 * Theme.textScale; height: 12 * Theme.textScale; color: pillText.color; anchors.verticalCenter: parent.verticalCenter }
                            }
                        }
                    }
                }
            }
        }

        Column {
            objectName: "globalSearchEmpty"
            visible: results.count === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            topPadding: 32
            spacing: 8
            WorkspaceIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 42; height: 42; name: "search"; color: Theme.primary }
            WorkspaceLabel {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "No Brelt results"
                font.pixelSize: Theme.emphasis.pixelSize
                font.weight: Font.ExtraBold
            }
            WorkspaceLabel {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Try a Job title, person, team, file or date."
                color: Theme.onSurfaceVariant
            }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.outlineVariant }
        WorkspaceLabel {
            Layout.margins: 10
            text: "\u2191\u2193 move  \u00B7  Enter open  \u00B7  Ctrl K search anywhere"
            font.pixelSize: Theme.caption.pixelSize
            color: Theme.onSurfaceVariant
        }
    }
}
