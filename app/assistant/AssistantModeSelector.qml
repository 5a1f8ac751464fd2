import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The pair of mode cards, Online AI and the offline assistant: side by side with equal width
// and height where there is room, stacked otherwise. Choosing the card that is not selected
// reports its value through `changed`; a disabled selector disables both cards.
Item {
    id: selector
    objectName: "assistant-mode-selector"
    // "gpt" or "offline"
    property string selectedMode
    signal changed(string value)

    readonly property real scaleFactor: Theme.textScale > 0 ? Theme.textScale : 1
    readonly property bool sideBySide: width >= 560 && scaleFactor <= 1.5
    // Whole pixels side by side, so both cards come out exactly as wide.
    readonly property real cardWidth: Math.floor((width - 12) / 2)
    implicitHeight: grid.implicitHeight

    component ModeCard: Item {
        readonly property GridLayout outerGrid: grid // qmllint disable unqualified
        id: semantics
        // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
        readonly property AssistantModeSelector outerSelector: selector // qmllint disable unqualified
        required property string value
        required property string title
        required property string description
        required property string iconName
        readonly property bool selected: semantics.outerSelector.selectedMode === value
        objectName: "assistant-mode-" + value + "-semantics"
        Layout.fillWidth: true
        Layout.fillHeight: semantics.outerSelector.sideBySide
        Layout.preferredWidth: semantics.outerSelector.sideBySide ? semantics.outerSelector.cardWidth : semantics.outerGrid.width
        Layout.minimumHeight: 112
        implicitHeight: Math.max(112, card.implicitHeight)
        Accessible.role: Accessible.RadioButton
        Accessible.name: title
        Accessible.description: description
        Accessible.checkable: true
        Accessible.checked: selected
        Accessible.onPressAction: card.clicked()

        AbstractButton {
            id: card
            objectName: "assistant-mode-" + semantics.value
            anchors.fill: parent
            enabled: semantics.outerSelector.enabled
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            padding: 18
            implicitHeight: Math.max(112, implicitContentHeight + topPadding + bottomPadding)
            Accessible.ignored: true
            onClicked: if (!semantics.selected) semantics.outerSelector.changed(semantics.value)

            readonly property color accent: semantics.selected || card.visualFocus ? Theme.primary
                                          : card.hovered ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.45)
                                          : Theme.outlineVariant
            background: Rectangle {
                radius: 14
                border.width: 1.5
                border.color: card.accent
                color: semantics.selected ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.06)
                     : card.hovered ? Theme.hoverOverlay : Theme.surface
                opacity: card.enabled ? 1 : 0.6
            }
            contentItem: ColumnLayout {
                spacing: 10
                opacity: card.enabled ? 1 : 0.6
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Rectangle {
                        Layout.preferredWidth: 36
                        Layout.preferredHeight: 36
                        Layout.alignment: Qt.AlignTop
                        radius: 10
                        color: semantics.selected ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.14)
                                                  : Theme.surfaceContainerHigh
                        WorkspaceIcon {
                            anchors.centerIn: parent
                            width: 19
                            height: 19
                            name: semantics.iconName
                            color: semantics.selected ? Theme.primary : Theme.onSurfaceVariant
                        }
                    }
                    WorkspaceText {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        text: semantics.title
                        font: Theme.titleSmall
                    }
                    // A filled check mark when chosen, an empty radio circle when not.
                    Rectangle {
                        objectName: "assistant-mode-" + semantics.value + "-indicator"
                        Layout.preferredWidth: 22
                        Layout.preferredHeight: 22
                        Layout.alignment: Qt.AlignTop
                        radius: 11
                        color: semantics.selected ? Theme.primary : "transparent"
                        border.width: semantics.selected ? 0 : 1.5
                        border.color: Theme.outline
                        WorkspaceIcon {
                            visible: semantics.selected
                            anchors.centerIn: parent
                            width: 15
                            height: 15
                            name: "check"
                            color: Theme.onPrimary
                        }
                    }
                }
                WorkspaceText {
                    Layout.fillWidth: true
                    text: semantics.description
                    color: Theme.onSurfaceVariant
                    font: Theme.bodySmall
                    lineHeight: 1.55
                }
            }
        }
    }

    GridLayout {
        id: grid
        objectName: selector.sideBySide ? "assistant-mode-options-row" : "assistant-mode-options-column"
        width: selector.sideBySide ? selector.cardWidth * 2 + columnSpacing : selector.width
        columns: selector.sideBySide ? 2 : 1
        columnSpacing: 12
        rowSpacing: 12
        Accessible.role: Accessible.Grouping
        Accessible.name: "Assistant mode"

        ModeCard {
            value: "gpt"
            title: "Online AI"
            description: "Velmo & Kessa · Internet required"
            iconName: "sparkles"
        }
        ModeCard {
            value: "offline"
            title: "Offline assistant"
            description: "Basic local help · Works offline"
            iconName: "cloud_off"
        }
    }
}
