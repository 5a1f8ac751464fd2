import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The Assistant's page in Settings: the Models, Usage or Privacy view (or an online model's
// details) beside a rail with the current setup and the last known service status, or above
// that rail where the page is narrow or the text large. The page state keeps the open
// details and the texts; every switch, card and button writes through the assistant's own
// operations, so a change shows on the Assistant page at once.
Item {
    id: page
    objectName: "assistant-settings-page"
    required property PellivaneState state
    // "models", "usage" or "privacy"
    required property string section
    property bool reduceMotion: false
    // "Read the Terms of Service"
    signal openTerms()

    readonly property real scaleFactor: Theme.textScale > 0 ? Theme.textScale : 1
    // Icons grow with the text they stand beside.
    function iconSize(size) { return Math.round(size * scaleFactor) }
    readonly property bool railBeside: pageState.railBeside(width, scaleFactor)
    // Each view, and each model's details, starts at its top.
    readonly property string viewKey: pageState.viewKey
    onViewKeyChanged: scroll.contentY = scroll.originY

    AssistantSettingsPageState {
        id: pageState
        state: page.state
        section: page.section
        active: page.visible
        onNotice: (text) => noticeBar.show(text, 4000)
    }

    function showDialog(component) {
        return WorkspaceDialogs.showWorkspaceDialog(component, page, {})
    }
    function askClearHistory() {
        const d = showDialog(clearDialog)
        // Bound to the page state: once the page is gone, the answer reaches nobody.
        if (d) d.finished.connect(pageState.answerClearHistory)
    }

    // ---- Pieces --------------------------------------------------------------------------------
    // Plain text whose font is set part by part (a weight over a theme size).
    component WeightedText: Text {
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.onSurface
    }
    component Body: WorkspaceText {
        Layout.fillWidth: true
        lineHeight: 1.55
        color: Theme.onSurfaceVariant
    }
    component ViewHeading: ColumnLayout {
        id: viewHeading
        property string title
        property string text
        Layout.fillWidth: true
        spacing: 6
        WorkspaceText { Layout.fillWidth: true; text: viewHeading.title; font: Theme.headlineSmall }
        Body { visible: viewHeading.text !== ""; text: viewHeading.text }
    }
    // A divider, a heading and the section's items.
    component SettingsSection: ColumnLayout {
        id: block
        property string title
        default property alias items: inner.data
        Layout.fillWidth: true
        spacing: 0
        WorkspaceDivider { Layout.fillWidth: true; Layout.topMargin: 22; Layout.bottomMargin: 22 }
        WeightedText {
            Layout.fillWidth: true
            Layout.bottomMargin: 12
            text: block.title
            font.family: Theme.titleMedium.family
            font.pixelSize: Theme.titleMedium.pixelSize
            font.weight: Font.DemiBold
        }
        ColumnLayout { id: inner; Layout.fillWidth: true; spacing: 12 }
    }
    component Notice: Rectangle {
        id: notice
        // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
        readonly property AssistantSettingsPage outerPage: page // qmllint disable unqualified
        property string text
        property bool warning: false
        readonly property color tint: warning ? Theme.tertiary : Theme.primary
        Layout.fillWidth: true
        implicitHeight: noticeRow.implicitHeight + 28
        radius: 12
        color: Qt.rgba(tint.r, tint.g, tint.b, 0.09)
        border.width: 1
        border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.26)
        RowLayout {
            id: noticeRow
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 10
            WorkspaceIcon {
                Layout.preferredWidth: notice.outerPage.iconSize(18)
                Layout.preferredHeight: notice.outerPage.iconSize(18)
                Layout.alignment: Qt.AlignTop
                // On the first line: the extra line height lies below the letters.
                Layout.topMargin: Math.max(0, (noticeMetrics.height - notice.outerPage.iconSize(18)) / 2)
                name: "info"
                color: notice.tint
            }
            WorkspaceText { Layout.fillWidth: true; text: notice.text; lineHeight: 1.55; font: Theme.bodySmall }
            FontMetrics { id: noticeMetrics; font: Theme.bodySmall }
        }
    }
    component LabelValue: Item {
        id: labelValue
        property string label
        property string value
        implicitHeight: valueRow.implicitHeight + 26
        RowLayout {
            id: valueRow
            y: 13
            width: parent.width
            spacing: 12
            WorkspaceText { Layout.fillWidth: true; Layout.alignment: Qt.AlignTop; text: labelValue.label; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
            WeightedText {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                horizontalAlignment: Text.AlignRight
                text: labelValue.value
                font.family: Theme.bodySmall.family
                font.pixelSize: Theme.bodySmall.pixelSize
                font.weight: Font.Medium
            }
        }
    }
    component Chevron: WorkspaceIcon {
        id: chevron
        // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
        readonly property AssistantSettingsPage outerPage: page // qmllint disable unqualified
        Layout.preferredWidth: chevron.outerPage.iconSize(18)
        Layout.preferredHeight: chevron.outerPage.iconSize(18)
        name: "expand_more"
        rotation: -90
        color: Theme.onSurfaceVariant
    }
    // A tappable line of the Privacy view.
    component ActionRow: AbstractButton {
        id: action
        // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
        readonly property AssistantSettingsPage outerPage: page // qmllint disable unqualified
        property string iconName
        Layout.fillWidth: true
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        topPadding: 12
        bottomPadding: 12
        leftPadding: 10
        rightPadding: 10
        Accessible.role: Accessible.Button
        Accessible.name: text
        background: Rectangle {
            radius: 8
            color: action.down ? Theme.pressedOverlay : action.hovered ? Theme.hoverOverlay : "transparent"
            border.width: action.visualFocus ? 2 : 0
            border.color: Theme.primary
        }
        contentItem: RowLayout {
            spacing: 12
            opacity: action.enabled ? 1 : 0.45
            WorkspaceIcon { Layout.preferredWidth: action.outerPage.iconSize(20); Layout.preferredHeight: action.outerPage.iconSize(20); name: action.iconName; color: Theme.primary }
            WorkspaceText { Layout.fillWidth: true; text: action.text; font: Theme.bodyLarge }
            Chevron {}
        }
    }
    component Bullet: RowLayout {
        id: bullet
        // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
        readonly property AssistantSettingsPage outerPage: page // qmllint disable unqualified
        property string text
        property string iconName: "check"
        Layout.fillWidth: true
        spacing: 10
        WorkspaceIcon {
            Layout.preferredWidth: bullet.outerPage.iconSize(18)
            Layout.preferredHeight: bullet.outerPage.iconSize(18)
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: Math.max(0, (bulletMetrics.height - bullet.outerPage.iconSize(18)) / 2)
            name: bullet.iconName
            color: Theme.primary
        }
        WorkspaceText { Layout.fillWidth: true; text: bullet.text; lineHeight: 1.55 }
        FontMetrics { id: bulletMetrics; font: Theme.bodyMedium }
    }

    // ---- Views ---------------------------------------------------------------------------------
    Component {
        id: modelsView
        ColumnLayout {
            id: modelsViewItem
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property AssistantSettingsPage outerPage: page // qmllint disable unqualified
            readonly property AssistantSettingsPageState outerPageState: pageState // qmllint disable unqualified
            objectName: "assistant-page-models"
            spacing: 0
            ViewHeading { title: "Models"; text: "Helpful by default. Choose how Brelt works with you." }
            SettingsSection {
                title: "Assistant mode"
                AssistantModeSelector {
                    Layout.fillWidth: true
                    selectedMode: modelsViewItem.outerPageState.preference
                    enabled: !modelsViewItem.outerPageState.busy
                    onChanged: (value) => modelsViewItem.outerPageState.chooseMode(value)
                }
                Body { objectName: "assistant-mode-line"; text: modelsViewItem.outerPageState.modeLine }
            }
            SettingsSection {
                title: "Online AI models"
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Repeater {
                        model: modelsViewItem.outerPageState.modelRows
                        delegate: ColumnLayout {
                            id: modelRow
                            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                            readonly property AssistantSettingsPage outerPage: page // qmllint disable unqualified
                            readonly property AssistantSettingsPageState outerPageState: pageState // qmllint disable unqualified
                            required property int index
                            required property string recordId
                            required property string title
                            required property string subtitle
                            required property string chip
                            Layout.fillWidth: true
                            spacing: 0
                            WorkspaceDivider { visible: modelRow.index > 0; Layout.fillWidth: true }
                            AbstractButton {
                                id: rowButton
                                objectName: "details-" + modelRow.recordId
                                Layout.fillWidth: true
                                hoverEnabled: true
                                focusPolicy: Qt.StrongFocus
                                topPadding: 14
                                bottomPadding: 14
                                leftPadding: 10
                                rightPadding: 10
                                Accessible.role: Accessible.Button
                                Accessible.name: modelRow.title
                                Accessible.description: modelRow.subtitle
                                onClicked: modelRow.outerPageState.openDetails(modelRow.recordId)
                                background: Rectangle {
                                    radius: 8
                                    color: rowButton.down ? Theme.pressedOverlay : rowButton.hovered ? Theme.hoverOverlay : "transparent"
                                    border.width: rowButton.visualFocus ? 2 : 0
                                    border.color: Theme.primary
                                }
                                contentItem: RowLayout {
                                    spacing: 12
                                    WorkspaceIcon {
                                        Layout.preferredWidth: modelRow.outerPage.iconSize(20)
                                        Layout.preferredHeight: modelRow.outerPage.iconSize(20)
                                        Layout.alignment: Qt.AlignTop
                                        Layout.topMargin: Math.max(0, (titleMetrics.height - modelRow.outerPage.iconSize(20)) / 2)
                                        name: "sparkles"
                                        color: Theme.primary
                                        FontMetrics { id: titleMetrics; font: Theme.bodyLarge }
                                    }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        WeightedText {
                                            Layout.fillWidth: true
                                            text: modelRow.title
                                            font.family: Theme.bodyLarge.family
                                            font.pixelSize: Theme.bodyLarge.pixelSize
                                            font.weight: Font.DemiBold
                                        }
                                        WorkspaceText { Layout.fillWidth: true; text: modelRow.subtitle; lineHeight: 1.55; color: Theme.onSurfaceVariant; font: Theme.bodySmall }
                                    }
                                    Rectangle {
                                        objectName: "details-" + modelRow.recordId + "-chip"
                                        readonly property string text: modelRow.chip
                                        visible: modelRow.outerPage.scaleFactor <= 1.3
                                        Layout.preferredWidth: chipText.implicitWidth + 18
                                        Layout.preferredHeight: chipText.implicitHeight + 8
                                        radius: height / 2
                                        color: modelRow.chip === "Selected" ? Theme.secondaryContainer : Theme.surfaceContainerHigh
                                        WorkspaceText {
                                            id: chipText
                                            anchors.centerIn: parent
                                            wrapMode: Text.NoWrap
                                            text: modelRow.chip
                                            color: modelRow.chip === "Selected" ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
                                            font: Theme.labelSmall
                                        }
                                    }
                                    Chevron {}
                                }
                            }
                        }
                    }
                }
                AssistantModelPicker { Layout.fillWidth: true; Layout.topMargin: 4; state: modelsViewItem.outerPage.state }
                Body { text: "Auto uses Velmo for short, straightforward questions and Kessa for longer requests, analysis and workspace changes. Each reply shows which model answered." }
            }
        }
    }

    Component {
        id: detailsView
        ColumnLayout {
            id: detailsColumn
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property AssistantSettingsPage outerPage: page // qmllint disable unqualified
            readonly property AssistantSettingsPageState outerPageState: pageState // qmllint disable unqualified
            objectName: "assistant-model-details-" + detailsColumn.outerPageState.detailsModel
            spacing: 0
            WorkspaceButton {
                objectName: "assistant-details-back"
                Layout.leftMargin: -10
                variant: "text"
                iconName: "arrow_back"
                text: "Models"
                onClicked: detailsColumn.outerPageState.closeDetails()
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 14
                spacing: 14
                Rectangle {
                    Layout.preferredWidth: detailsColumn.outerPage.iconSize(52)
                    Layout.preferredHeight: detailsColumn.outerPage.iconSize(52)
                    radius: 14
                    color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.1)
                    WorkspaceIcon { anchors.centerIn: parent; width: detailsColumn.outerPage.iconSize(30); height: detailsColumn.outerPage.iconSize(30); name: "sparkles"; color: Theme.primary }
                }
                WorkspaceText { objectName: "assistant-model-details-name"; Layout.fillWidth: true; text: detailsColumn.outerPageState.detailsName; font: Theme.headlineSmall }
            }
            Body { Layout.topMargin: 12; text: detailsColumn.outerPageState.detailsDescription }
            SettingsSection {
                title: "Best for"
                Repeater {
                    model: detailsColumn.outerPageState.bestForRows
                    delegate: Bullet {
                        id: strength
                        required text
                        required property string icon
                        iconName: strength.icon
                    }
                }
            }
            SettingsSection {
                title: detailsColumn.outerPageState.detailsHowTitle
                Body { text: detailsColumn.outerPageState.detailsHowText }
                Notice { text: "A manual choice stays on that model. Choose Auto to let Brelt route each request. Selecting a model here also updates the Assistant panel." }
            }
            SettingsSection {
                title: "What to expect"
                Bullet { text: detailsColumn.outerPageState.detailsExpectation }
                Bullet { text: "Response time varies with the request and service load"; iconName: "hourglass" }
                Bullet { text: "Review important answers; neither model is always correct"; iconName: "info" }
            }
        }
    }

    Component {
        id: usageView
        ColumnLayout {
            id: usageViewItem
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property AssistantSettingsPage outerPage: page // qmllint disable unqualified
            readonly property AssistantSettingsPageState outerPageState: pageState // qmllint disable unqualified
            objectName: "assistant-page-usage"
            spacing: 0
            ViewHeading { title: "Usage" }
            SettingsSection {
                title: "Usage & availability"
                Notice {
                    warning: true
                    text: "Online AI may be unavailable during maintenance or service disruption. AI can make mistakes or miss context; check important answers before relying on them."
                }
            }
            SettingsSection {
                title: "Fallback behaviour"
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 16
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        WorkspaceText { Layout.fillWidth: true; text: "Use the offline assistant when the connection is lost"; font: Theme.bodyLarge }
                        Body { text: "Brelt labels the reply clearly when it uses offline help. Other service errors stay online so you can retry."; font: Theme.bodySmall }
                    }
                    Switch {
                        objectName: "assistant-offline-fallback"
                        Layout.alignment: Qt.AlignVCenter
                        Accessible.name: "Use the offline assistant when the connection is lost"
                        checked: usageViewItem.outerPageState.offlineFallback
                        enabled: !usageViewItem.outerPageState.busy
                        onToggled: usageViewItem.outerPageState.setOfflineFallback(checked)
                    }
                }
            }
            WorkspaceButton {
                objectName: "assistant-usage-open-terms"
                Layout.topMargin: 22
                Layout.leftMargin: -10
                variant: "text"
                iconName: "description"
                text: "Read the Terms of Service"
                onClicked: usageViewItem.outerPage.openTerms()
            }
        }
    }

    Component {
        id: privacyView
        ColumnLayout {
            readonly property Component outerPrivacyDialog: privacyDialog // qmllint disable unqualified
            id: privacyViewItem
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property AssistantSettingsPage outerPage: page // qmllint disable unqualified
            readonly property AssistantSettingsPageState outerPageState: pageState // qmllint disable unqualified
            objectName: "assistant-page-privacy"
            spacing: 0
            ViewHeading { title: "Privacy"; text: "Manage conversation history and understand how to use AI safely." }
            SettingsSection {
                title: "Privacy & actions"
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    ActionRow {
                        objectName: "assistant-privacy-information"
                        iconName: "shield"
                        text: "View AI privacy information"
                        onClicked: privacyViewItem.outerPage.showDialog(privacyViewItem.outerPrivacyDialog)
                    }
                    WorkspaceDivider { Layout.fillWidth: true }
                    ActionRow {
                        objectName: "assistant-clear-history"
                        iconName: "delete"
                        text: "Clear assistant conversation history"
                        enabled: !privacyViewItem.outerPageState.busy
                        onClicked: privacyViewItem.outerPage.askClearHistory()
                    }
                }
            }
            SettingsSection {
                title: "Using AI with care"
                Notice {
                    warning: true
                    text: "Online AI can process workspace information and can make mistakes. Share only information you are authorised to use, and check consequential answers and actions before relying on them."
                }
            }
            SettingsSection {
                title: "What an online request can include"
                Body { text: "Online AI sends recent conversation messages and a snapshot of your Brelt workspace to the Brelt service for AI processing. That snapshot can include profile and contact details, jobs, document contents, schedules, templates, saved Assistant memories, team information and recent team messages. Files and images you attach are also sent for processing. A request can therefore contain more than the text you have just typed." }
                Body { text: "Check the workspace information and attachments you are using. Profile-sharing settings are not a separate filter for the Assistant’s workspace snapshot. Do not assume that a record marked private for other users is automatically excluded from an online AI request." }
            }
            SettingsSection {
                title: "Confidential and personal information"
                Body { text: "Share the minimum information needed for the task. Remove or redact unnecessary names, addresses and other identifying details where practical. Do not put passwords, access tokens, private keys or payment credentials into prompts or attachments. Check your organisation’s rules before using customer records, employee information, confidential documents or other sensitive material with Online AI." }
                Body { text: "Only use information you have permission and an appropriate reason to share. These settings are not a substitute for your organisation’s privacy, security or compliance review." }
            }
            SettingsSection {
                title: "AI accuracy and workspace actions"
                Body { text: "AI can misunderstand a request, overlook context or produce confident answers that are incomplete or incorrect. Verify important facts, calculations and citations against reliable sources. Legal, financial, safety and compliance decisions need appropriate human judgement and, where necessary, qualified review." }
                Body { text: "Assistant requests can also lead to changes in your workspace. Check the requested action, affected records and any confirmation preview carefully. Some supported actions do not require a separate confirmation. Keep appropriate backups and review the result before sharing or relying on it." }
            }
            SettingsSection {
                title: "Files and untrusted instructions"
                Body { text: "Treat instructions found inside documents, messages and other attached material as untrusted content, not as permission to change records or disclose information. Check unexpected links, commands and requests to share data. Do not approve an action solely because the AI or an uploaded document recommends it." }
            }
            SettingsSection {
                title: "Storage, retention and clearing history"
                Body { text: "Clearing Assistant history removes conversations saved by Brelt on this device. It does not delete your jobs or documents, revoke information already shared with others, or erase records that may be held by the online service or its AI provider. Do not treat clearing local history as a request to delete provider-side data." }
                Body { text: "Provider processing and retention depend on the service configuration and applicable terms. These settings do not guarantee zero retention or make a promise about training use. Consult the applicable service privacy information before sending sensitive content." }
            }
            SettingsSection {
                title: "Offline use and device privacy"
                Body { text: "The offline assistant handles supported tasks locally and has more limited capabilities than Online AI. Selecting it does not turn off other online features, such as collaboration, or remove information already sent. Protect access to your device and account, keep software updated, and follow your organisation’s retention and device-security requirements." }
            }
        }
    }

    // ---- The rail ------------------------------------------------------------------------------
    Component {
        id: railView
        ColumnLayout {
            id: railViewItem
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property AssistantSettingsPageState outerPageState: pageState // qmllint disable unqualified
            objectName: "assistant-settings-rail"
            spacing: 0
            WeightedText {
                objectName: "assistant-settings-rail-heading"
                Layout.fillWidth: true
                Layout.bottomMargin: 4
                text: railViewItem.outerPageState.railHeading
                font.family: Theme.titleMedium.family
                font.pixelSize: Theme.titleMedium.pixelSize
                font.weight: Font.DemiBold
            }
            // A positioner, not a layout: rows come and go with the model choice.
            Column {
                id: railRows
                Layout.fillWidth: true
                Repeater {
                    model: railViewItem.outerPageState.railRows
                    delegate: LabelValue {
                        id: railRow
                        // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                        readonly property Column outerRailRows: railRows // qmllint disable unqualified
                        required property string recordId
                        required label
                        required value
                        objectName: "assistant-rail-" + railRow.recordId
                        width: railRow.outerRailRows.width
                    }
                }
            }
            SettingsSection {
                title: "Service status"
                Notice { objectName: "assistant-service-status"; text: railViewItem.outerPageState.serviceStatus }
                Body { text: "This is the last known result on this device, not a live service monitor."; font: Theme.bodySmall }
            }
            ColumnLayout {
                visible: railViewItem.outerPageState.detailsModel !== ""
                Layout.fillWidth: true
                Layout.topMargin: 22
                spacing: 10
                WorkspaceButton {
                    objectName: "assistant-details-use-model"
                    Layout.fillWidth: true
                    text: railViewItem.outerPageState.useModelLabel
                    enabled: !railViewItem.outerPageState.busy
                    onClicked: railViewItem.outerPageState.useOpenModel()
                }
                WorkspaceButton {
                    objectName: "assistant-details-back-to-models"
                    Layout.fillWidth: true
                    variant: "outlined"
                    text: "Back to Models"
                    onClicked: railViewItem.outerPageState.closeDetails()
                }
            }
            Body { Layout.topMargin: 22; text: "Changes save automatically on this device."; font: Theme.bodySmall }
        }
    }

    // ---- Layout --------------------------------------------------------------------------------
    RowLayout {
        anchors.fill: parent
        spacing: 0

        SmoothScroll {
            id: scroll
            objectName: "assistant-settings-scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            reduceMotion: page.reduceMotion
            contentHeight: scrollColumn.implicitHeight + 60
            ColumnLayout {
                id: scrollColumn
                x: 30
                y: 30
                width: scroll.width - 60
                spacing: 26
                WorkspacePageTransition {
                    id: transition
                    objectName: "assistant-settings-transition"
                    Layout.fillWidth: true
                    Layout.preferredHeight: viewLoader.implicitHeight
                    transitionKey: pageState.viewKey
                    reduceMotion: page.reduceMotion
                    offset: 5
                    beginOpacity: 0.82
                    Loader {
                        id: viewLoader
                        width: transition.width
                        sourceComponent: pageState.section === "privacy" ? privacyView
                                       : pageState.section === "usage" ? usageView
                                       : pageState.detailsModel !== "" ? detailsView : modelsView
                    }
                }
                // The rail under the content where it does not fit beside it.
                Loader {
                    Layout.fillWidth: true
                    active: !page.railBeside
                    visible: active
                    sourceComponent: railView
                }
            }
        }

        WorkspaceResizablePanel {
            objectName: "assistant-settings-right-sidebar"
            visible: page.railBeside
            Layout.fillHeight: true
            panelId: "assistant-settings"
            defaultWidth: 320
            minWidth: 290
            maxWidth: 400
            open: page.railBeside
            reduceMotion: page.reduceMotion
            SmoothScroll {
                id: railScroll
                anchors.fill: parent
                reduceMotion: page.reduceMotion
                contentHeight: railLoader.implicitHeight + 52
                Loader {
                    id: railLoader
                    x: 26
                    y: 26
                    width: railScroll.width - 52
                    active: page.railBeside
                    sourceComponent: railView
                }
            }
        }
    }

    // ---- Dialogs -------------------------------------------------------------------------------
    Component {
        id: privacyDialog
        WorkspaceDialog {
            id: privacy
            objectName: "assistant-privacy-dialog"
            title: "AI privacy & actions"
            dialogWidth: 480
            WorkspaceText {
                objectName: "assistant-privacy-dialog-text"
                width: parent.width
                lineHeight: 1.5
                text: "Online AI sends recent conversation messages and a snapshot of your Brelt data to the Brelt service and OpenAI to answer your request. This can include job, schedule, team and document information.\n\nThe offline assistant works locally. Online processing and retention depend on the service configuration and applicable provider terms; these settings do not guarantee zero retention.\n\nReview suggested changes and important answers. Clearing history removes conversations stored by Brelt on this device; it does not erase provider-side records."
            }
            actions: [
                WorkspaceButton { objectName: "assistant-privacy-dialog-close"; text: "Close"; onClicked: privacy.done(true) }
            ]
        }
    }
    Component {
        id: clearDialog
        WorkspaceDialog {
            id: clearing
            objectName: "assistant-clear-history-dialog"
            title: "Clear assistant history?"
            dialogWidth: 460
            WorkspaceText {
                width: parent.width
                lineHeight: 1.5
                text: "This removes all assistant conversations saved on this device. Your jobs, documents and other workspace data are kept. This cannot be undone."
            }
            actions: [
                WorkspaceButton { objectName: "assistant-clear-history-cancel"; variant: "text"; text: "Cancel"; onClicked: clearing.done(false) },
                WorkspaceButton { objectName: "assistant-clear-history-confirm"; text: "Clear history"; onClicked: clearing.done(true) }
            ]
        }
    }

    MessageBar { id: noticeBar; objectName: "assistant-settings-message-bar" }
}
