import QtQuick
import Brelt

// The root view: picks the full-window screen from the workspace state (loading, local
// reset, main window or sign-in) and feeds the theme with the appearance settings.
Rectangle {
    id: root
    required property PellivaneAppModel app
    readonly property color backgroundColor: Theme.canvas
    objectName: "pellivaneApp"
    color: Theme.canvas

    Binding { target: Theme; property: "themeName"; value: root.app.state.theme }
    Binding { target: Theme; property: "accent"; value: root.app.state.accent }
    Binding { target: Theme; property: "compact"; value: root.app.state.compact }
    Binding { target: Theme; property: "userHighContrast"; value: root.app.state.highContrast }
    Binding { target: Theme; property: "reduceMotion"; value: root.app.state.reduceMotion }
    Binding { target: Theme; property: "userTextScale"; value: root.app.state.textScale }

    Behavior on color {
        ColorAnimation { duration: WorkspaceMotion.duration(200, Theme.disableAnimations) }
    }

    Component { id: loadingScreen; LoadingScreen {} }
    Component { id: resetScreen; LocalDataResetScreen { app: root.app } }
    Component { id: shellScreen; PellivaneShell { shellState: root.app.shellState } }
    Component { id: authScreen; AuthScreen { authState: root.app.authState } }
    Component {
        id: startupFailure
        Rectangle {
            objectName: "startupFailure"
            color: Theme.canvas
            EmptyState {
                anchors.fill: parent
                icon: "warning"
                title: "Brelt could not open your workspace"
                text: root.app.startupError
            }
        }
    }

    Loader {
        id: home
        objectName: "homeLoader"
        anchors.fill: parent
        sourceComponent: {
            if (root.app.startupError !== "") return startupFailure
            switch (root.app.screen) {
            case "reset": return resetScreen
            case "shell": return root.app.shellState ? shellScreen : loadingScreen
            case "auth": return root.app.authState ? authScreen : loadingScreen
            default: return loadingScreen
            }
        }
    }
}
