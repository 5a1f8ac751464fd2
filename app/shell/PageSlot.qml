import QtQuick
import Brelt

// The place of a page whose screen is not part of this build yet.
Item {
    id: slot
    property int pageIndex: 0
    objectName: "page-slot-" + pageIndex
    EmptyState {
        anchors.fill: parent
        icon: ({ 0: "dashboard", 1: "calendar", 2: "jobs", 3: "description", 4: "sparkles", 5: "people", 6: "groups",
                 7: "bar_chart", 8: "settings", 9: "inbox", 11: "folder", 12: "school" })[slot.pageIndex] || "dashboard"
        title: WorkspaceNavigation.title(slot.pageIndex)
        text: WorkspaceNavigation.subtitle(slot.pageIndex)
    }
}
