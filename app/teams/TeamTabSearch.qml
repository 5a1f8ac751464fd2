import QtQuick
import Brelt

// A tab's search field: every edit reports the whole text at once (`edited`).
WorkspaceTextField {
    id: field
    property string hint: ""
    property string key: ""
    signal edited(string text)

    objectName: key !== "" ? key : "team-tab-search"
    placeholderText: hint
    leftPadding: 40
    topPadding: 10
    bottomPadding: 10
    Accessible.name: hint
    onTextEdited: edited(text)
    background: Rectangle {
        implicitHeight: 42
        radius: 6
        color: field.theme.surfaceContainerLow
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? field.theme.primary : field.theme.outlineVariant
        WorkspaceIcon {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 18; height: 18
            name: "search"
            color: field.theme.onSurfaceVariant
        }
    }
}
