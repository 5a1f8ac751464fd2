import QtQuick
import QtQuick.Controls.Basic
import Brelt

// The save badge of an editor's header, with "Retry" after a failed save.
Row {
    id: root
    property ThemeData theme: Theme
    property EditorAutosave autosave: null
    property string idleLabel: "Saved"
    readonly property alias status: model

    EditorSaveStatusModel { id: model; autosave: root.autosave; idleLabel: root.idleLabel }

    readonly property color tone: {
        if (model.kind === "failed") return theme.error
        if (model.kind === "saved") return theme.dark ? "#81C99A" : "#2F754B"
        return theme.onSurfaceVariant
    }

    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: model.label

    Rectangle {
        id: badge
        radius: 7
        color: Qt.rgba(root.tone.r, root.tone.g, root.tone.b, 0.09)
        width: badgeRow.implicitWidth + 16
        height: badgeRow.implicitHeight + 10
        Row {
            id: badgeRow
            anchors.centerIn: parent
            spacing: 6
            Item {
                width: 15; height: 15
                anchors.verticalCenter: parent.verticalCenter
                BusyIndicator {
                    anchors.fill: parent
                    visible: model.kind === "pending"
                    running: visible
                    padding: 0
                }
                WorkspaceIcon {
                    anchors.fill: parent
                    visible: model.kind !== "pending"
                    color: root.tone
                    name: model.kind === "failed" ? "error" : model.kind === "saved" ? "check_circle" : "note_edit"
                }
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: model.label
                color: root.tone
                font.family: root.theme.labelLarge.family
                font.pixelSize: root.theme.bodySmall.pixelSize
                font.weight: 600
            }
        }
        HoverHandler { id: hover }
        ToolTip.visible: hover.hovered
        ToolTip.text: model.tooltip
    }
    WorkspaceButton {
        visible: model.kind === "failed"
        variant: "text"
        text: "Retry"
        enabled: root.autosave !== null && !root.autosave.saving
        onClicked: root.autosave.retry()
    }
}
