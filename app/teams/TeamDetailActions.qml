import QtQuick
import QtQuick.Layouts
import Brelt

// An inspector's footer actions: the primary action, then the secondary ones sharing one row
// (each on its own line above text scale 1.3), then a rule and the destructive action. Each
// slot takes the items given to it; an empty slot leaves no gap.
ColumnLayout {
    id: actions
    property alias primary: primaryColumn.data
    property alias secondary: secondaryGrid.data
    property alias destructive: destructiveColumn.data

    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1
    // How many secondary actions and whether a destructive one are shown: given by the
    // inspector, which knows (an item's own visibility also falls while the frame is hidden).
    property int shownSecondary: 0
    property bool shownDestructive: false
    spacing: 0

    ColumnLayout {
        id: primaryColumn
        Layout.fillWidth: true
        spacing: 8
    }
    Item { visible: actions.shownSecondary > 0; Layout.preferredHeight: 8 }
    GridLayout {
        id: secondaryGrid
        visible: actions.shownSecondary > 0
        Layout.fillWidth: true
        columns: actions.textScale > 1.3 ? 1 : Math.max(1, actions.shownSecondary)
        columnSpacing: 8
        rowSpacing: 8
    }
    Item { visible: actions.shownDestructive; Layout.preferredHeight: 8 }
    Rectangle {
        visible: actions.shownDestructive
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Theme.outlineVariant
    }
    Item { visible: actions.shownDestructive; Layout.preferredHeight: 8 }
    ColumnLayout {
        id: destructiveColumn
        Layout.fillWidth: true
    }
}
