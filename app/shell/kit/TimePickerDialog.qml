import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelt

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
        Tumbler {
            id: hours
            objectName: "timePickerHours"
            model: 24
            currentIndex: Math.max(0, Math.min(23, dialog.hour))
            visibleItemCount: 5
            delegate: Label {
                required property int index
                text: (index < 10 ? "0" : "") + index
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font: Theme.titleMedium
                color: Theme.onSurface
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (hours.visibleItemCount / 2) // qmllint disable unqualified
            }
        }
        Label { anchors.verticalCenter: parent.verticalCenter; text: ":"; font: Theme.titleMedium; color: Theme.onSurface }
        Tumbler {
            id: minutes
            objectName: "timePickerMinutes"
            model: 60
            currentIndex: Math.max(0, Math.min(59, dialog.minute))
            visibleItemCount: 5
            delegate: Label {
                required property int index
                text: (index < 10 ? "0" : "") + index
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font: Theme.titleMedium
                color: Theme.onSurface
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (minutes.visibleItemCount / 2) // qmllint disable unqualified
            }
        }
    }
    actions: [
        WorkspaceButton { objectName: "timePickerCancel"; variant: "text"; text: "Cancel"; onClicked: dialog.done(undefined) },
        WorkspaceButton { objectName: "timePickerOk"; text: "OK"; onClicked: dialog.done({ hour: hours.currentIndex, minute: minutes.currentIndex }) }
    ]
}
