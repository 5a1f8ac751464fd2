import QtQuick
import QtQuick.Controls.Basic

// A team's settings entries: "Manage team" and "Delete team" for the owner, "Leave team"
// for anyone else; with `people`, "People and permissions" first (the landing cards).
Menu {
    id: menu
    property bool owner: false
    property bool people: false
    signal chosen(string action)

    MenuItem {
        objectName: "team-menu-people"
        text: "People and permissions"
        visible: menu.people
        height: visible ? implicitHeight : 0
        onTriggered: menu.chosen("people")
    }
    MenuItem {
        objectName: "team-menu-edit"
        text: "Manage team"
        visible: menu.owner
        height: visible ? implicitHeight : 0
        onTriggered: menu.chosen("edit")
    }
    MenuItem {
        objectName: "team-menu-delete"
        text: "Delete team"
        visible: menu.owner
        height: visible ? implicitHeight : 0
        onTriggered: menu.chosen("delete")
    }
    MenuItem {
        objectName: "team-menu-leave"
        text: "Leave team"
        visible: !menu.owner
        height: visible ? implicitHeight : 0
        onTriggered: menu.chosen("leave")
    }
}
