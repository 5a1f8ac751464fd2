import QtQuick
import QtQuick.Layouts
import Brelt

// An inspector's footer actions: the primary action, then the secondary ones sharing one row
// (each on its own line above text scale 1.3), then a rule and the destructive action. Each
// slot takes the items given to it; an empty slot leaves no gap.
ColumnLayout {
    id: actions
    property list<Item> primary
    property list<Item> secondary
    property list<Item> destructive

    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1
    // How many secondary actions and whether a destructive one are shown: given by the
    // inspector, which knows (an item's own visibility also falls while the frame is hidden).
    property int shownSecondary: 0
    property bool shownDestructive: false
    spacing: 0

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        data: actions.primary
    }
    Item { visible: actions.shownSecondary > 0; Layout.preferredHeight: 8 }
    GridLayout {
        visible: actions.shownSecondary > 0
        Layout.fillWidth: true
        columns: actions.textScale > 1.3 ? 1 : Math.max(1, actions.shownSecondary)
        columnSpacing: 8
        rowSpacing: 8
        data: actions.secondary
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
        Layout.fillWidth: true
        data: actions.destructive
    }
}
