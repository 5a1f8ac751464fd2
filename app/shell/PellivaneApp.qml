import QtQuick

// The root view. It fills the host's window with the workspace background.
Rectangle {
    id: root
    objectName: "pellivaneApp"
    color: "#fbf8f6"
}
