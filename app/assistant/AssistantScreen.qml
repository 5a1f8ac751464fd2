import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brelt

// The Assistant page: the saved conversations at the left; the header with the connection
// switch and the model; the conversation (latest at the bottom) with the composer, or the
// Activity tab; on wide pages the context panel with suggested requests at the right.
Item {
    id: screen
    objectName: "assistantScreen"

    property PellivaneState state: null
    // Whether the Assistant is the shell's selected page.
    property bool isCurrentPage: true
    readonly property AssistantScreenState screenState: page
    readonly property bool reduceMotion: page.reduceMotion || Theme.disableAnimations
    readonly property bool withContext: width >= 1040
    readonly property bool controlsEnabled: !page.busy && !page.preparingAttachments

    AssistantScreenState {
        id: page
        state: screen.state
        active: screen.visible
        markdownShade: Theme.surfaceContainerHigh.toString()
        markdownAccent: Theme.primary.toString()
        markdownBorder: Theme.outlineVariant.toString()
        markdownScale: Theme.textScale
        onNotice: (text) => messageBar.show(text, 4000)
        onScrollToBottomRequested: screen.scrollToBottom()
        // The field follows the state when a send clears it.
        onChanged: if (composerField.text !== page.messageText) composerField.text = page.messageText
    }

    onIsCurrentPageChanged: if (isCurrentPage) page.pageShown()
    Component.onCompleted: scrollToBottom()

    // ---- Actions ----------------------------------------------------------------------------
    // Dialogs come back typed as QObject, whose own `finished` the linter of Qt 6.4 cannot
    // see; it is looked up by name.
    function afterwards(dialog, step) {
        if (dialog) dialog["finished"].connect(step)
    }
    // After the current frame, so the rows of a change are laid out first.
    function scrollToBottom() { scrollSoon.restart() }
    Timer {
        id: scrollSoon
        interval: 0
        onTriggered: screen.moveToLatest()
    }
    function moveToLatest() {
        if (!screen.visible || page.tab !== "conversation") return
        scrollAnimation.stop()
        const from = messageList.contentY
        messageList.positionViewAtBeginning()
        const to = messageList.contentY
        if (Math.abs(to - from) < 1) return
        messageList.contentY = from
        scrollAnimation.from = from
        scrollAnimation.to = to
        scrollAnimation.duration = screen.reduceMotion ? 1 : 260
        scrollAnimation.start()
    }
    function attach(images) {
        const refusal = page.attachRefusal()
        if (refusal !== "") { messageBar.show(refusal, 4000); return }
        if (page.uploadNoticeDismissed) { page.pickFiles(images, screen); return }
        const dialog = WorkspaceDialogs.showWorkspaceDialog(uploadNotice, screen, { images: images })
        afterwards(dialog, (answer) => {
            if (!answer || answer.go !== true || !screen.state) return
            if (answer.dontShow === true) page.dismissUploadNotice()
            page.pickFiles(images, screen)
        })
    }
    function confirmDelete(id) {
        const dialog = WorkspaceDialogs.showWorkspaceDialog(questionDialog, screen, {
            heading: "Delete conversation?", message: page.deleteQuestion(id), noLabel: "Cancel", yesLabel: "Delete"
        })
        afterwards(dialog, (yes) => { if (yes === true) page.deleteConversation(id) })
    }

    Component {
        id: uploadNotice
        AssistantUploadNoticeDialog {}
    }
    Component {
        id: questionDialog
        AssistantQuestionDialog {}
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.canvas
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        AssistantConversationDirectory {
            Layout.preferredWidth: screen.width >= 850 ? 279 : 248
            Layout.fillHeight: true
            page: screen.screenState
            onDeleteRequested: (id) => screen.confirmDelete(id)
        }
        Rectangle {
            Layout.fillHeight: true
            width: 1
            color: Theme.outlineVariant
        }

        // ---- The workspace column -------------------------------------------------------------
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.topMargin: 18
                Layout.bottomMargin: 10
                spacing: 12
                WorkspaceIcon {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 6
                    width: 26
                    height: 26
                    name: "sparkles"
                    color: Theme.primary
                }
                Column {
                    Layout.fillWidth: true
                    spacing: 2
                    WorkspaceText {
                        width: parent.width
                        text: "Brelt Assistant"
                        elide: Text.ElideRight
                        wrapMode: Text.NoWrap
                        font.family: "Georgia"
                        font.pixelSize: 26
                        color: Theme.onSurface
                    }
                    WorkspaceText {
                        width: parent.width
                        text: "Working with your Brelt data"
                        elide: Text.ElideRight
                        wrapMode: Text.NoWrap
                        font: Theme.bodyMedium
                        color: Theme.onSurfaceVariant
                    }
                }
                Column {
                    Layout.alignment: Qt.AlignTop
                    spacing: 8
                    Rectangle {
                        objectName: "assistant-connection-switch"
                        // Wide enough for "Offline assistant" at a large text size.
                        width: 236 * Math.min(Math.max(Theme.textScale, 1), 1.6)
                        height: 38 * Math.min(Math.max(Theme.textScale, 1), 1.25)
                        radius: 8
                        color: "transparent"
                        border.width: 1
                        border.color: Theme.outlineVariant
                        Row {
                            anchors.fill: parent
                            anchors.margins: 3
                            spacing: 2
                            AssistantModeOption {
                                objectName: "assistant-mode-online"
                                width: (parent.width - 2) / 2
                                height: parent.height
                                label: "Online AI"
                                selected: page.preference === "gpt"
                                enabled: !page.busy
                                onChosen: page.choosePreference("gpt")
                            }
                            AssistantModeOption {
                                objectName: "assistant-mode-offline"
                                width: (parent.width - 2) / 2
                                height: parent.height
                                label: "Offline assistant"
                                selected: page.preference === "offline"
                                enabled: !page.busy
                                onChosen: page.choosePreference("offline")
                            }
                        }
                    }
                    AssistantModelPicker {
                        visible: page.preference === "gpt"
                        width: 236
                        state: screen.state
                    }
                }
            }

            Row {
                Layout.leftMargin: 24
                spacing: 22
                ContactTab {
                    objectName: "assistant-tab-conversation"
                    label: "Conversation"
                    selected: page.tab === "conversation"
                    onTapped: page.chooseTab("conversation")
                }
                ContactTab {
                    objectName: "assistant-tab-activity"
                    label: "Activity"
                    selected: page.tab === "activity"
                    onTapped: page.chooseTab("activity")
                }
            }
            Rectangle {
                Layout.fillWidth: true
                height: 1
                color: Theme.outlineVariant
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    AssistantActivity {
                        anchors.fill: parent
                        visible: page.tab === "activity"
                        page: screen.screenState
                    }

                    ColumnLayout {
                        anchors.fill: parent
                        visible: page.tab === "conversation"
                        spacing: 0

                        ListView {
                            highlightFollowsCurrentItem: false
                            id: messageList
                            objectName: "assistant-messages"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            clip: true
                            // The latest message sits at the bottom, where the list starts.
                            verticalLayoutDirection: ListView.BottomToTop
                            spacing: 18
                            topMargin: 20
                            bottomMargin: 20
                            leftMargin: 24
                            rightMargin: 24
                            model: page.messages
                            boundsBehavior: Flickable.StopAtBounds
                            ScrollBar.vertical: ScrollBar {}
                            delegate: AssistantMessage {
                                readonly property AssistantScreenState outerPage: page // qmllint disable unqualified
                                id: shownMessage
                                // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                                readonly property ListView outerMessageList: messageList // qmllint disable unqualified
                                readonly property AssistantScreen outerScreen: screen // qmllint disable unqualified
                                width: shownMessage.outerMessageList.width - shownMessage.outerMessageList.leftMargin - shownMessage.outerMessageList.rightMargin
                                reduceMotion: shownMessage.outerScreen.reduceMotion
                                controlsEnabled: shownMessage.outerScreen.controlsEnabled
                                onConfirm: (yes) => shownMessage.outerPage.sendText(yes ? "yes" : "no")
                                onRunningShown: shownMessage.outerScreen.scrollToBottom()
                            }
                            NumberAnimation {
                                id: scrollAnimation
                                target: messageList
                                property: "contentY"
                                easing.type: Easing.OutCubic
                            }
                        }

                        // ---- The composer ---------------------------------------------------------
                        Item {
                            id: pendingArea
                            Layout.fillWidth: true
                            Layout.leftMargin: 24
                            Layout.rightMargin: 24
                            readonly property bool shown: page.preparingAttachments || page.pendingCount > 0
                            Layout.preferredHeight: shown ? pendingColumn.implicitHeight + 10 : 0
                            clip: true
                            Behavior on Layout.preferredHeight {
                                NumberAnimation {
                                    duration: screen.reduceMotion ? 0 : 280
                                    easing.type: Easing.OutCubic
                                }
                            }
                            Column {
                                id: pendingColumn
                                width: parent.width
                                spacing: 8
                                Column {
                                    visible: page.preparingAttachments
                                    width: parent.width
                                    spacing: 4
                                    ProgressBar {
                                        width: parent.width
                                        height: 3
                                        indeterminate: true
                                    }
                                    WorkspaceText {
                                        objectName: "assistant-preparing"
                                        text: "Preparing attachments…"
                                        font: Theme.bodySmall
                                        color: Theme.onSurfaceVariant
                                    }
                                }
                                Flow {
                                    visible: page.pendingCount > 0
                                    width: parent.width
                                    spacing: 8
                                    Repeater {
                                        model: page.pendingAttachments
                                        Rectangle {
                                            id: card
                                            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                                            readonly property AssistantScreenState outerPage: page // qmllint disable unqualified
                                            required property int index
                                            required property var modelData
                                            readonly property bool thumbnail: modelData.isImage && thumb.status !== Image.Error
                                            objectName: "assistant-pending-" + modelData.name
                                            width: 214
                                            height: 62
                                            radius: 10
                                            color: Theme.surface
                                            border.width: 1
                                            border.color: Theme.outlineVariant
                                            RowLayout {
                                                anchors.fill: parent
                                                anchors.margins: 8
                                                spacing: 8
                                                Rectangle {
                                                    width: 46
                                                    height: 46
                                                    radius: 8
                                                    color: Theme.surfaceContainerHigh
                                                    clip: true
                                                    Image {
                                                        id: thumb
                                                        anchors.fill: parent
                                                        visible: card.thumbnail
                                                        source: card.modelData.isImage ? card.modelData.url : ""
                                                        fillMode: Image.PreserveAspectCrop
                                                        asynchronous: true
                                                        sourceSize.width: 92
                                                    }
                                                    WorkspaceIcon {
                                                        anchors.centerIn: parent
                                                        visible: !card.thumbnail
                                                        name: card.modelData.isImage ? "image" : "document"
                                                        color: Theme.onSurfaceVariant
                                                    }
                                                }
                                                Column {
                                                    Layout.fillWidth: true
                                                    WorkspaceText {
                                                        width: parent.width
                                                        text: card.modelData.name
                                                        elide: Text.ElideRight
                                                        wrapMode: Text.NoWrap
                                                        font.family: Theme.bodySmall.family
                                                        font.pixelSize: Math.round(12 * Theme.textScale)
                                                        font.bold: true
                                                        color: Theme.onSurface
                                                    }
                                                    WorkspaceText {
                                                        text: card.modelData.sizeLabel
                                                        font: Theme.labelSmall
                                                        color: Theme.onSurfaceVariant
                                                    }
                                                }
                                                WorkspaceIconButton {
                                                    objectName: "assistant-pending-remove-" + card.index
                                                    iconName: "close"
                                                    tooltip: card.modelData.removeTip
                                                    Accessible.name: card.modelData.removeTip
                                                    onClicked: card.outerPage.removeAttachment(card.modelData.path)
                                                }
                                            }
                                        }
                                    }
                                }
                                WorkspaceText {
                                    objectName: "assistant-pending-note"
                                    visible: page.pendingCount > 0
                                    width: parent.width
                                    text: page.pendingNote
                                    wrapMode: Text.Wrap
                                    font: Theme.bodySmall
                                    color: Theme.onSurfaceVariant
                                }
                            }
                        }

                        Rectangle {
                            Layout.fillWidth: true
                            Layout.leftMargin: 24
                            Layout.rightMargin: 24
                            Layout.bottomMargin: 18
                            Layout.topMargin: 6
                            implicitHeight: composerRow.implicitHeight + 16
                            radius: 14
                            color: Theme.surface
                            border.width: 1
                            border.color: composerField.activeFocus ? Theme.primary : Theme.outlineVariant

                            RowLayout {
                                id: composerRow
                                anchors.fill: parent
                                anchors.margins: 8
                                spacing: 6
                                ScrollView {
                                    id: composerScroll
                                    Layout.fillWidth: true
                                    // One to five lines, then the field scrolls.
                                    Layout.preferredHeight: Math.min(composerField.implicitHeight,
                                                                     composerField.topPadding + composerField.bottomPadding
                                                                     + 5 * composerMetrics.height)
                                    Layout.alignment: Qt.AlignVCenter
                                    TextArea {
                                        id: composerField
                                        objectName: "assistant-composer-field"
                                        placeholderText: page.composerHint
                                        wrapMode: TextArea.Wrap
                                        textFormat: TextArea.PlainText
                                        color: Theme.onSurface
                                        placeholderTextColor: Theme.onSurfaceVariant
                                        font: Theme.bodyMedium
                                        background: null
                                        onTextChanged: if (page.messageText !== text) page.messageText = text
                                        Keys.onPressed: (event) => {
                                            if (event.key === Qt.Key_Return && !(event.modifiers & Qt.ShiftModifier)
                                                    && !event.isAutoRepeat) {
                                                event.accepted = true
                                                page.sendComposer()
                                            }
                                        }
                                    }
                                    FontMetrics {
                                        id: composerMetrics
                                        font: composerField.font
                                    }
                                }
                                WorkspaceIconButton {
                                    objectName: "assistant-add-images"
                                    Layout.alignment: Qt.AlignBottom
                                    iconName: page.preparingAttachments ? "" : "image"
                                    tooltip: "Add images"
                                    Accessible.name: "Add images"
                                    enabled: screen.controlsEnabled
                                    onClicked: screen.attach(true)
                                    BusyIndicator {
                                        anchors.centerIn: parent
                                        width: 18
                                        height: 18
                                        visible: page.preparingAttachments
                                        running: visible
                                    }
                                }
                                WorkspaceIconButton {
                                    objectName: "assistant-add-files"
                                    Layout.alignment: Qt.AlignBottom
                                    iconName: page.preparingAttachments ? "" : "document"
                                    tooltip: "Add files"
                                    Accessible.name: "Add files"
                                    enabled: screen.controlsEnabled
                                    onClicked: screen.attach(false)
                                    BusyIndicator {
                                        anchors.centerIn: parent
                                        width: 18
                                        height: 18
                                        visible: page.preparingAttachments
                                        running: visible
                                    }
                                }
                                Rectangle {
                                    id: sendButton
                                    objectName: "assistant-send"
                                    Layout.alignment: Qt.AlignBottom
                                    width: 38
                                    height: 38
                                    radius: 19
                                    enabled: screen.controlsEnabled
                                    color: enabled ? Theme.primary : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.12)
                                    Accessible.role: Accessible.Button
                                    Accessible.name: page.sendTooltip
                                    WorkspaceIcon {
                                        anchors.centerIn: parent
                                        visible: !page.busy
                                        name: "send"
                                        filled: true
                                        color: sendButton.enabled ? Theme.onPrimary : Theme.onSurfaceVariant
                                    }
                                    BusyIndicator {
                                        anchors.centerIn: parent
                                        width: 20
                                        height: 20
                                        visible: page.busy
                                        running: visible
                                    }
                                    HoverHandler { id: sendHover }
                                    WorkspaceToolTip {
                                        visible: sendHover.hovered
                                        text: page.sendTooltip
                                    }
                                    TapHandler {
                                        enabled: sendButton.enabled
                                        onTapped: page.sendComposer()
                                    }
                                }
                            }
                        }
                    }
                }

                // ---- The context panel (its drag handle draws the dividing line) -----------------
                WorkspaceResizablePanel {
                    objectName: "assistant-context"
                    visible: screen.withContext
                    Layout.fillHeight: true
                    panelId: "assistant-context"
                    defaultWidth: 310
                    minWidth: 260
                    maxWidth: 460
                    open: true
                    reduceMotion: screen.reduceMotion

                    Flickable {
                        anchors.fill: parent
                        contentHeight: contextColumn.implicitHeight + 40
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        ColumnLayout {
                            id: contextColumn
                            x: 20
                            y: 20
                            width: parent.width - 40
                            spacing: 14
                            WorkspaceText {
                                text: "Current context"
                                font: Theme.titleMedium
                                color: Theme.onSurface
                            }
                            AssistantSideItem {
                                Layout.fillWidth: true
                                icon: "groups"
                                label: "Active team"
                                value: page.activeTeam
                                valueName: "assistant-context-team"
                            }
                            AssistantSideItem {
                                Layout.fillWidth: true
                                icon: "person"
                                label: "People involved"
                                value: page.peopleInvolved
                                valueName: "assistant-context-people"
                            }
                            AssistantSideItem {
                                Layout.fillWidth: true
                                icon: "description"
                                label: "Recent reference"
                                value: page.recentReference
                                valueName: "assistant-context-reference"
                            }
                            Rectangle {
                                Layout.fillWidth: true
                                height: 1
                                color: Theme.outlineVariant
                            }
                            WorkspaceText {
                                text: "Suggested actions"
                                font: Theme.titleMedium
                                color: Theme.onSurface
                            }
                            Repeater {
                                model: ListModel {
                                    ListElement { label: "Create a Job"; icon: "assignment_turned_in"; name: "create-job" }
                                    ListElement { label: "Plan a session"; icon: "calendar"; name: "plan-session" }
                                    ListElement { label: "Draft a document"; icon: "document"; name: "draft-document" }
                                    ListElement { label: "Find a contact"; icon: "person"; name: "find-contact" }
                                }
                                AssistantActionRow {
                                    id: suggestion
                                    // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                                    readonly property AssistantScreenState outerPage: page // qmllint disable unqualified
                                    readonly property AssistantScreen outerScreen: screen // qmllint disable unqualified
                                    required property string name
                                    objectName: "assistant-action-" + suggestion.name
                                    Layout.fillWidth: true
                                    enabled: suggestion.outerScreen.controlsEnabled
                                    onTriggered: suggestion.outerPage.sendText(suggestion.label)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    MessageBar {
        id: messageBar
        objectName: "assistantMessageBar"
    }
}
