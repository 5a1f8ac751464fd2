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

    Binding { target: Theme; property: "themeName"; value: root.app.state.settings.theme }
    Binding { target: Theme; property: "accent"; value: root.app.state.settings.accent }
    Binding { target: Theme; property: "compact"; value: root.app.state.settings.compact }
    Binding { target: Theme; property: "userHighContrast"; value: root.app.state.settings.highContrast }
    Binding { target: Theme; property: "reduceMotion"; value: root.app.state.settings.reduceMotion }
    Binding { target: Theme; property: "userTextScale"; value: root.app.state.settings.textScale }

    // Stock controls, here and in pop-ups, take the theme's colours from the window.
    WindowPalette {}

    // Appearance changes made while the app runs glide; the start-up values do not.
    Timer { interval: 0; running: true; onTriggered: Theme.animateChanges = true }

    // Screens load by name when first chosen, so start-up compiles only what it shows.
    Loader {
        id: home
        objectName: "homeLoader"
        anchors.fill: parent
        readonly property string screen: {
            if (root.app.startupError !== "") return "StartupFailureScreen"
            switch (root.app.screen) {
            case "reset": return "LocalDataResetScreen"
            case "shell": return root.app.shellState ? "PellivaneShell" : "LoadingScreen"
            case "auth": return root.app.authState ? "AuthScreen" : "LoadingScreen"
            default: return "LoadingScreen"
            }
        }
        // What is loaded now, and with which state object, so a load asked for twice builds
        // the screen once.
        property string loadedScreen: ""
        property var loadedWith: null
        function load() {
            const given = screen === "PellivaneShell" ? root.app.shellState
                        : screen === "AuthScreen" ? root.app.authState : null
            if (screen === loadedScreen && given === loadedWith) return
            loadedScreen = screen
            loadedWith = given
            const url = "qrc:/qt/qml/Brelt/" + screen + ".qml"
            if (screen === "PellivaneShell") setSource(url, { shellState: root.app.shellState })
            else if (screen === "AuthScreen") setSource(url, { authState: root.app.authState })
            else if (screen === "LocalDataResetScreen" || screen === "StartupFailureScreen") setSource(url, { app: root.app })
            else setSource(url, {})
        }
        // The main window is built on the next turn of the event loop: the change that chose
        // it (the end of start-up, a sign-in) has already held the UI thread for a while, and
        // building the window straight after would add the two up. The screen it replaces
        // goes at once, since its state may be going with it.
        onScreenChanged: {
            if (screen !== "PellivaneShell") {
                load()
                return
            }
            if (loadedScreen !== "LoadingScreen") {
                loadedScreen = "LoadingScreen"
                loadedWith = null
                setSource("qrc:/qt/qml/Brelt/LoadingScreen.qml", {})
            }
            shellLoad.restart()
        }
        Component.onCompleted: load()
    }
    // A timer of a millisecond, not a call queued after the current events (nor a timer of
    // none, which may fire within the same step): the frame and the timers due meanwhile run
    // before the window is built.
    Timer { id: shellLoad; interval: 1; onTriggered: home.load() }
}
