import QtQuick
import QtQuick.Controls.Basic
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// An open team's page with its attached inspector. Wide (the width over the text scale,
// clamped to 1.0..1.8, at least 1100): the page and a side panel for `inspector`. Narrow:
// the page alone, and while `detailsOpen` holds and there is an inspector, a scrim (its tap
// closes) and the inspector over the right-hand side, in a focus scope that takes focus and
// closes on Escape, fading in from 90 % over 140 ms.
//
// Given: page (the page item, as the default child), inspector (Component or null),
// detailsOpen, reduceMotion, tabKey (a new overlay per tab). Signal: closeRequested().
Item {
    id: workspace
    objectName: "team-attached-workspace"
    default property alias page: pageHolder.data
    property Component inspector: null
    property bool detailsOpen: false
    property bool reduceMotion: false
    property string tabKey: ""
    signal closeRequested()

    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1
    // A plain object: the linter reads the map as a type without these keys.
    readonly property var rule: Object.assign({}, TeamInspector.layout(width, textScale))
    readonly property bool wide: rule.wide === true
    readonly property real panelWidth: rule.panelWidth !== undefined ? rule.panelWidth : 416
    readonly property bool overlayShown: !wide && detailsOpen && inspector !== null
    // Whether an inspector is on screen (its footer then shows the screen's error).
    readonly property bool inspectorVisible: inspector !== null && (wide || overlayShown)

    Item {
        id: pageHolder
        objectName: "team-attached-page"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: parent.width - (workspace.wide ? sidePanel.width : 0)
        enabled: !workspace.overlayShown
        Accessible.ignored: workspace.overlayShown
    }

    TeamAttachedPanel {
        id: sidePanel
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        visible: workspace.wide
        panelWidth: workspace.panelWidth
        reduceMotion: workspace.reduceMotion
        child: workspace.wide ? workspace.inspector : null
    }

    Loader {
        id: overlay
        objectName: "team-attached-overlay"
        anchors.fill: parent
        active: workspace.overlayShown
        z: 10
        sourceComponent: FocusScope {
            id: scope
            objectName: "team-attached-overlay-scope-" + workspace.tabKey // qmllint disable unqualified
            focus: true
            Keys.onEscapePressed: (event) => {
                if (event.modifiers === Qt.NoModifier) {
                    event.accepted = true
                    workspace.closeRequested()
                }
            }
            Rectangle {
                objectName: "team-attached-scrim"
                anchors.fill: parent
                color: Qt.rgba(0, 0, 0, 0.12)
                MouseArea {
                    anchors.fill: parent
                    onClicked: workspace.closeRequested() // qmllint disable unqualified
                }
            }
            Loader {
                objectName: "team-attached-overlay-content"
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: Math.min(workspace.panelWidth, parent.width) // qmllint disable unqualified
                sourceComponent: workspace.inspector // qmllint disable unqualified
                focus: true
            }
            NumberAnimation on opacity {
                from: 0.9
                to: 1
                duration: 140
                running: !workspace.reduceMotion && !Theme.disableAnimations // qmllint disable unqualified
            }
            Component.onCompleted: forceActiveFocus()
        }
    }
    // Switching tabs builds a fresh overlay.
    onTabKeyChanged: if (overlay.active) { overlay.active = false; overlay.active = Qt.binding(() => workspace.overlayShown) }
}
