import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The whole window while nobody is signed in: log in, create an account, or verify the
// e-mail address of a new account. It keeps a fixed dark look of its own.
Rectangle {
    id: screen
    required property AuthScreenState authState
    objectName: "authScreen"

    readonly property ThemeData ui: ThemeData {
        themeName: "dark"
        accent: "forest"
        userTextScale: Theme.textScale
        reduceMotion: Theme.disableAnimations
    }
    // Raw widths, as for the shell's breakpoints.
    readonly property bool twoPanels: width >= 780

    color: ui.canvas
    palette.window: ui.surface
    palette.windowText: ui.onSurface
    palette.base: ui.surface
    palette.text: ui.onSurface
    palette.toolTipBase: ui.inverseSurface
    palette.toolTipText: ui.onInverseSurface
    palette.dark: ui.primary
    palette.mid: ui.outline
    palette.highlight: ui.primary
    palette.highlightedText: ui.onPrimary

    Connections {
        target: screen.authState
        function onMessage(text, milliseconds) { messageBar.show(text, milliseconds) }
    }

    // Brand panel.
    Rectangle {
        id: brandPanel
        visible: screen.twoPanels
        width: screen.twoPanels ? Math.round(screen.width * 78 / 200) : 0
        height: parent.height
        clip: true
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.tint(screen.ui.raised, Qt.rgba(0.47, 0.8, 0.69, 0.07)) }
            GradientStop { position: 1; color: screen.ui.surface }
        }
        readonly property real margin: screen.width >= 1100 ? 58 : 40

        Rectangle {
            width: 360; height: 360; radius: 180
            x: brandPanel.width - 190; y: -150
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(0.47, 0.8, 0.69, 0.18)
        }
        Rectangle {
            width: 240; height: 240; radius: 120
            x: -110; y: brandPanel.height - 130
            color: Qt.rgba(0.47, 0.8, 0.69, 0.05)
            border.width: 1
            border.color: Qt.rgba(0.47, 0.8, 0.69, 0.14)
        }

        BrandMark {
            theme: screen.ui
            color: "#77CBB0"
            x: brandPanel.margin
            y: brandPanel.margin
        }
        Column {
            x: brandPanel.margin
            width: brandPanel.width - 2 * brandPanel.margin
            anchors.verticalCenter: parent.verticalCenter
            spacing: 18
            Text {
                width: parent.width
                text: "One thoughtful place for your team to plan, build, and grow."
                wrapMode: Text.Wrap
                color: screen.ui.onSurface
                font: screen.ui.displaySmall
                lineHeight: 1.08
            }
            Text {
                width: parent.width
                text: "Clear work. Calm momentum."
                wrapMode: Text.Wrap
                color: screen.ui.onSurfaceVariant
                font: screen.ui.bodyLarge
            }
        }
        Row {
            x: brandPanel.margin
            y: brandPanel.height - brandPanel.margin - height
            spacing: 12
            Row {
                spacing: -6
                anchors.verticalCenter: parent.verticalCenter
                ProofAvatar { theme: screen.ui; letters: "AK"; fill: "#2E5A4D" }
                ProofAvatar { theme: screen.ui; letters: "MR"; fill: "#49372B" }
                ProofAvatar { theme: screen.ui; letters: "JL"; fill: "#233247" }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Designed for calm, accountable work"
                color: screen.ui.onSurfaceVariant
                font: screen.ui.bodySmall
            }
        }
        Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: screen.ui.outlineVariant }
    }

    // Form panel.
    SmoothScroll {
        id: formScroll
        x: brandPanel.width
        width: screen.width - brandPanel.width
        height: screen.height
        reduceMotion: screen.ui.disableAnimations
        contentHeight: Math.max(height, form.implicitHeight + 80)

        Column {
            id: form
            objectName: "authForm"
            width: Math.min(460, formScroll.width - 48)
            x: (formScroll.width - width) / 2
            // Centred as if there were no error box, so the fields stay where they are when
            // one appears; the box pushes only what lies below it.
            readonly property real errorSpace: errorBox.height + (screen.authState.hasError ? 16 : 0)
            y: Math.max(40, (formScroll.height - (implicitHeight - errorSpace)) / 2)
            spacing: 0

            BrandMark {
                visible: !screen.twoPanels
                theme: screen.ui
                color: "#77CBB0"
            }
            Item { visible: !screen.twoPanels; width: 1; height: 28 }

            // 1. Mode switch.
            Rectangle {
                width: parent.width
                height: 44
                radius: 8
                color: screen.ui.surface
                border.width: 1
                border.color: screen.ui.outlineVariant
                Row {
                    anchors.fill: parent
                    anchors.margins: 4
                    spacing: 4
                    Repeater {
                        model: [ { label: "Log in", name: "authModeLogin", active: screen.authState.mode !== "create" },
                                 { label: "Create account", name: "authModeCreate", active: screen.authState.mode === "create" } ]
                        delegate: AbstractButton {
                            id: modeButton
                            required property var modelData
                            objectName: modelData.name
                            width: (parent.width - 4) / 2
                            height: parent.height
                            text: modelData.label
                            hoverEnabled: true
                            onClicked: modelData.name === "authModeLogin" ? screen.authState.showLogin() : screen.authState.showCreateAccount()
                            background: Rectangle {
                                radius: 6
                                color: modeButton.modelData.active ? screen.ui.primaryContainer
                                     : modeButton.hovered ? screen.ui.hoverOverlay : "transparent"
                                border.width: modeButton.visualFocus ? 2 : 0
                                border.color: screen.ui.primary // qmllint disable unqualified
                            }
                            contentItem: Text {
                                text: modeButton.text
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                color: modeButton.modelData.active ? screen.ui.primary : screen.ui.onSurfaceVariant
                                font.family: screen.ui.labelLarge.family // qmllint disable unqualified
                                font.pixelSize: screen.ui.labelLarge.pixelSize // qmllint disable unqualified
                                font.weight: modeButton.modelData.active ? 600 : 500
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 30 }

            // 2–3. Title and subtitle.
            Text {
                objectName: "authTitle"
                width: parent.width
                text: screen.authState.title
                wrapMode: Text.Wrap
                color: screen.ui.onSurface
                font: screen.ui.headlineLarge
            }
            Item { width: 1; height: 8 }
            Text {
                objectName: "authSubtitle"
                width: parent.width
                text: screen.authState.subtitle
                wrapMode: Text.Wrap
                color: screen.ui.onSurfaceVariant
                font: screen.ui.bodyMedium
            }
            Item { width: 1; height: 22 }

            // 4. Password notice.
            Rectangle {
                width: parent.width
                height: noticeRow.implicitHeight + 24
                radius: 10
                color: Qt.rgba(screen.ui.primary.r, screen.ui.primary.g, screen.ui.primary.b, 0.08)
                border.width: 1
                border.color: Qt.rgba(screen.ui.primary.r, screen.ui.primary.g, screen.ui.primary.b, 0.2)
                Row {
                    id: noticeRow
                    x: 14; y: 12
                    width: parent.width - 28
                    spacing: 10
                    WorkspaceIcon { name: "check_circle"; color: screen.ui.primary; width: 18; height: 18 }
                    Column {
                        width: parent.width - 28
                        spacing: 2
                        Text { width: parent.width; text: "Password checks are active"; color: screen.ui.onSurface; font.family: screen.ui.labelLarge.family; font.pixelSize: screen.ui.labelLarge.pixelSize; font.weight: 600; wrapMode: Text.Wrap }
                        Text { width: parent.width; text: "Your password is securely derived and never stored as plain text."; color: screen.ui.onSurfaceVariant; font: screen.ui.bodySmall; wrapMode: Text.Wrap }
                    }
                }
            }
            Item { width: 1; height: 22 }

            // 5. Name (creation only).
            Column {
                visible: screen.authState.mode === "create"
                width: parent.width
                spacing: 8
                Text { text: "Your name"; color: screen.ui.onSurface; font: screen.ui.labelLarge }
                WorkspaceTextField {
                    id: nameField
                    objectName: "authName"
                    theme: screen.ui
                    width: parent.width
                    placeholderText: "Your full name"
                    text: screen.authState.name
                    onTextEdited: screen.authState.name = text
                    onAccepted: emailField.forceActiveFocus()
                }
                Item { width: 1; height: 10 }
            }

            // 6. Code (verification) or e-mail and password.
            Column {
                visible: screen.authState.mode === "verify"
                width: parent.width
                spacing: 8
                Text { text: "Verification code"; color: screen.ui.onSurface; font: screen.ui.labelLarge }
                WorkspaceTextField {
                    id: codeField
                    objectName: "authCode"
                    theme: screen.ui
                    width: parent.width
                    placeholderText: "123456"
                    maximumLength: 6
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: screen.authState.code
                    onTextEdited: screen.authState.code = text
                    onAccepted: screen.authState.submit()
                }
                WorkspaceButton {
                    objectName: "authSendNewCode"
                    theme: screen.ui
                    variant: "text"
                    text: "Send a new code"
                    enabled: !screen.authState.busy
                    onClicked: screen.authState.sendNewCode()
                }
            }
            Column {
                visible: screen.authState.mode !== "verify"
                width: parent.width
                spacing: 8
                Text { text: "Email address"; color: screen.ui.onSurface; font: screen.ui.labelLarge }
                WorkspaceTextField {
                    id: emailField
                    objectName: "authEmail"
                    theme: screen.ui
                    width: parent.width
                    placeholderText: "you@company.com"
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                    text: screen.authState.email
                    onTextEdited: screen.authState.email = text
                    onAccepted: passwordField.forceActiveFocus()
                }
                Item { width: 1; height: 10 }
                Text { text: "Password"; color: screen.ui.onSurface; font: screen.ui.labelLarge }
                WorkspaceTextField {
                    id: passwordField
                    objectName: "authPassword"
                    theme: screen.ui
                    width: parent.width
                    placeholderText: "Enter your password"
                    echoMode: screen.authState.showPassword ? TextInput.Normal : TextInput.Password
                    passwordCharacter: "•"
                    rightPadding: 13 + 36
                    text: screen.authState.password
                    onTextEdited: screen.authState.password = text
                    onAccepted: screen.authState.submit()
                    WorkspaceIconButton {
                        objectName: "authTogglePassword"
                        theme: screen.ui
                        anchors.right: parent.right
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        iconName: screen.authState.showPassword ? "visibility_off" : "visibility"
                        tooltip: screen.authState.showPassword ? "Hide password" : "Show password"
                        focusPolicy: Qt.NoFocus
                        onClicked: screen.authState.showPassword = !screen.authState.showPassword
                    }
                }
            }

            // 7. Remember me and forgotten password (log-in only).
            Item {
                visible: screen.authState.mode === "login"
                width: parent.width
                height: visible ? 48 : 0
                CheckBox {
                    id: remember
                    objectName: "authRememberMe"
                    anchors.left: parent.left
                    anchors.leftMargin: -6
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Remember me"
                    checked: screen.authState.rememberMe
                    onToggled: screen.authState.rememberMe = checked
                    indicator: Rectangle {
                        x: remember.leftPadding
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18; height: 18; radius: 4
                        color: remember.checked ? screen.ui.primary : "transparent"
                        border.width: remember.checked ? 0 : 1.5
                        border.color: screen.ui.onSurfaceVariant
                        WorkspaceIcon { anchors.centerIn: parent; width: 14; height: 14; visible: remember.checked; name: "check"; weight: 600; color: screen.ui.onPrimary }
                    }
                    contentItem: Text {
                        leftPadding: remember.indicator.width + 8
                        text: remember.text
                        color: screen.ui.onSurface
                        font: screen.ui.bodySmall
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                WorkspaceButton {
                    objectName: "authForgotPassword"
                    theme: screen.ui
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    variant: "text"
                    text: "Forgot password?"
                    onClicked: screen.authState.forgotPassword()
                }
            }
            Item { width: 1; height: screen.authState.mode === "login" ? 8 : 16 }

            // 8. Error box.
            Rectangle {
                id: errorBox
                objectName: "authError"
                visible: screen.authState.hasError
                width: parent.width
                height: visible ? errorText.implicitHeight + 24 : 0
                radius: 8
                color: Qt.rgba(screen.ui.error.r, screen.ui.error.g, screen.ui.error.b, 0.12)
                border.width: 1
                border.color: Qt.rgba(screen.ui.error.r, screen.ui.error.g, screen.ui.error.b, 0.35)
                WorkspaceLabel {
                    id: errorText
                    objectName: "authErrorText"
                    x: 14; y: 12
                    width: parent.width - 28
                    text: screen.authState.error
                    wrapMode: Text.Wrap
                    color: screen.ui.onSurface
                    font: screen.ui.bodySmall
                }
            }
            Item { visible: screen.authState.hasError; width: 1; height: 16 }

            // 9. Submit.
            WorkspaceButton {
                objectName: "authSubmit"
                theme: screen.ui
                width: parent.width
                implicitHeight: 46
                text: screen.authState.submitLabel
                enabled: !screen.authState.busy
                onClicked: screen.authState.submit()
            }
            Item { width: 1; height: 24 }

            // 10. Footer.
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Protected by your secure Brelt account."
                color: screen.ui.onSurfaceVariant
                font: screen.ui.bodySmall
            }
        }
    }

    MessageBar { id: messageBar; objectName: "authMessageBar"; theme: screen.ui }
}
