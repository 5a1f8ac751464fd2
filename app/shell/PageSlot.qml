import QtQuick
import Brelt

// The place of a page whose screen is not part of this build yet.
Item {
    id: slot
    property int pageIndex: 0
    objectName: "page-slot-" + pageIndex
    EmptyState {
        anchors.fill: parent
        icon: WorkspaceNavigation.icon(slot.pageIndex)
        title: WorkspaceNavigation.title(slot.pageIndex)
        text: WorkspaceNavigation.subtitle(slot.pageIndex)
    }
}
