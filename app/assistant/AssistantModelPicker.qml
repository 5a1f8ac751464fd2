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

    WorkspaceText {
        text: "AI model"
        font: Theme.labelSmall
        color: Theme.onSurfaceVariant
    }
    WorkspaceComboBox {
        objectName: "assistant-model-picker-box"
        width: picker.width
        enabled: picker.assistant !== null && !picker.assistant.assistantBusy
        model: AssistantModels.choices
        textRole: "label"
        valueRole: "value"
        currentIndex: picker.value === "velmo" ? 1 : (picker.value === "kessa" ? 2 : 0)
        Accessible.name: "AI model"
        onActivated: (index) => {
            if (picker.assistant) picker.assistant.updateAssistantModelPreference(AssistantModels.choices[index].value)
        }
    }
}
