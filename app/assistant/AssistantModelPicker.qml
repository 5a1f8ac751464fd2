import QtQuick
import Brelt

// The online model drop-down: Auto, Velmo or Kessa. It shows the state's choice and changes
// it only through the state, so the Assistant page and Settings always agree.
Column {
    id: picker
    required property PellivaneState state
    readonly property AssistantState assistant: state ? state.assistant : null
    readonly property string value: assistant ? assistant.assistantModelPreference : "auto"
    objectName: "assistant-model-picker"
    spacing: 4

    function indexOf(value) { return value === "velmo" ? 1 : (value === "kessa" ? 2 : 0) }

    WorkspaceText {
        text: "AI model"
        font: Theme.labelSmall
        color: Theme.onSurfaceVariant
    }
    WorkspaceComboBox {
        id: box
        objectName: "assistant-model-picker-box"
        width: picker.width
        enabled: picker.assistant !== null && !picker.assistant.assistantBusy
        model: AssistantModels.choices
        textRole: "label"
        valueRole: "value"
        currentIndex: picker.indexOf(picker.value)
        Accessible.name: "AI model"
        implicitHeight: Math.max(40, shown.implicitHeight + 16)
        // A long label at a large text size takes two lines before it is cut.
        contentItem: Text {
            id: shown
            leftPadding: 12
            rightPadding: 4
            textFormat: Text.PlainText
            text: box.displayText
            color: box.textColor
            font: box.font
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        onActivated: (index) => {
            if (picker.assistant) picker.assistant.updateAssistantModelPreference(AssistantModels.choices[index].value)
            // The box shows what the state kept, also when it refused the choice.
            box.currentIndex = Qt.binding(() => picker.indexOf(picker.value))
        }
    }
    // The menu never grows past 360 px.
    Binding {
        target: box.popup
        property: "height"
        value: Math.min(box.popup.contentItem.implicitHeight + box.popup.topPadding + box.popup.bottomPadding, 360,
                        box.Window.height - box.popup.topMargin - box.popup.bottomMargin)
    }
}
