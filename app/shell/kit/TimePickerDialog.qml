import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The shared time picker: an hour and a minute tumbler. OK closes it with
// { hour, minute }; Cancel or a click outside gives nothing.
WorkspaceDialog {
    id: dialog
    objectName: "timePicker"
    title: "Select time"
    dialogWidth: 260
    property int hour
    property int minute

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12
        TimeWheel { id: hours; objectName: "timePickerHours"; model: 24; currentIndex: Math.max(0, Math.min(23, dialog.hour)) }
        Label { anchors.verticalCenter: parent.verticalCenter; text: ":"; font: Theme.titleMedium; color: Theme.onSurface }
        TimeWheel { id: minutes; objectName: "timePickerMinutes"; model: 60; currentIndex: Math.max(0, Math.min(59, dialog.minute)) }
    }

    // A tumbler that also moves by a click on a value and by the mouse wheel, one step a notch.
    component TimeWheel: Tumbler {
        id: wheel
        visibleItemCount: 5
        // Wheel turns not yet worth a whole notch (a touchpad's small steps) wait for the rest.
        property int pendingAngle: 0
        function step(by) { wheel.currentIndex = ((wheel.currentIndex + by) % wheel.count + wheel.count) % wheel.count }
        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: (event) => {
                wheel.pendingAngle += event.angleDelta.y
                const notches = Math.trunc(wheel.pendingAngle / 120)
                wheel.pendingAngle -= notches * 120
                if (notches !== 0) wheel.step(-notches)
            }
        }
        // Spelt out: a delegate inside an inline component is not wrapped by itself in Qt 6.4.
        delegate: Component {
            Label {
                id: value
                required property int index
                objectName: wheel.objectName + "-" + index // qmllint disable unqualified
                text: (index < 10 ? "0" : "") + index
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font: Theme.titleMedium
                color: Theme.onSurface
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (wheel.visibleItemCount / 2) // qmllint disable unqualified
                TapHandler { onTapped: wheel.currentIndex = value.index } // qmllint disable unqualified
            }
        }
    }
    actions: [
        WorkspaceButton { objectName: "timePickerCancel"; variant: "text"; text: "Cancel"; onClicked: dialog.done(undefined) },
        WorkspaceButton { objectName: "timePickerOk"; text: "OK"; onClicked: dialog.done({ hour: hours.currentIndex, minute: minutes.currentIndex }) }
    ]
}
