import QtQuick
import Brelt

// A command button of a tab: filled when `primary`, else outlined. No `onClicked` handler
// given means nothing happens; set `enabled: false` to show it disabled.
WorkspaceButton {
    property bool primary: false
    variant: primary ? "filled" : "outlined"
    implicitHeight: Math.max(40, contentItem.implicitHeight + 18)
    leftPadding: 14
    rightPadding: 14
}
