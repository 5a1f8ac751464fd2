import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The shared date picker: a month grid whose days outside first … last cannot be chosen.
// It opens on `start`, moved into the range. Choosing a day closes it with that day; Cancel
// or a click outside gives nothing.
WorkspaceDialog {
    id: dialog
    objectName: "datePicker"
    title: "Select date"
    dialogWidth: 340
    // Set by the opener; plain values, so no default binding overrides them once created.
    property var start
    property var first
    property var last
    readonly property date opening: DatePickers.startDay(start, first, last)
    property int shownYear: opening.getFullYear()
    property int shownMonth: opening.getMonth()

    function step(months) {
        const m = shownMonth + months
        shownYear = shownYear + Math.floor(m / 12)
        shownMonth = ((m % 12) + 12) % 12
    }

    RowLayout {
        width: parent.width
        WorkspaceIconButton { objectName: "datePickerPrevious"; iconName: "arrow_back"; tooltip: "Previous month"; onClicked: dialog.step(-1) }
        Label {
            objectName: "datePickerMonth"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: Labels.monthYearLabel(DatePickers.dayOf(dialog.shownYear, dialog.shownMonth + 1, 1))
            font: Theme.titleSmall
            color: Theme.onSurface
        }
        WorkspaceIconButton { objectName: "datePickerNext"; iconName: "arrow_forward"; tooltip: "Next month"; onClicked: dialog.step(1) }
    }
    DayOfWeekRow {
        width: parent.width
        // Qt 6.4's linter takes Qt.locale() for a plain value that a `locale` cannot hold; this
        // one and the grid's below switch its `type` check off.
        locale: Qt.locale("en_GB") // qmllint disable type
        delegate: Label {
            required property string shortName
            text: shortName
            horizontalAlignment: Text.AlignHCenter
            font: Theme.labelSmall
            color: Theme.onSurfaceVariant
        }
    }
    MonthGrid {
        id: grid
        width: parent.width
        month: dialog.shownMonth
        year: dialog.shownYear
        locale: Qt.locale("en_GB") // qmllint disable type
        delegate: Item {
            id: cell
            required property var model
            readonly property bool inMonth: model.month === grid.month
            readonly property bool choosable: inMonth && DatePickers.selectable(model.date, dialog.first, dialog.last)
            readonly property bool chosen: model.date.getFullYear() === dialog.opening.getFullYear()
                                           && model.date.getMonth() === dialog.opening.getMonth()
                                           && model.date.getDate() === dialog.opening.getDate()
            implicitWidth: 40
            implicitHeight: 36
            objectName: inMonth ? "datePickerDay-" + model.day : ""
            Rectangle {
                anchors.centerIn: parent
                width: 32; height: 32; radius: 16
                color: cell.chosen && cell.inMonth ? Theme.primary : "transparent"
            }
            Label {
                anchors.centerIn: parent
                text: cell.model.day
                visible: cell.inMonth
                color: cell.chosen ? Theme.onPrimary
                     : cell.choosable ? Theme.onSurface
                     : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.32)
                font: Theme.bodyMedium
            }
            MouseArea {
                anchors.fill: parent
                enabled: cell.choosable
                onClicked: dialog.done(DatePickers.dayOf(cell.model.year, cell.model.month + 1, cell.model.day)) // qmllint disable unqualified
            }
        }
    }
    actions: [
        WorkspaceButton { objectName: "datePickerCancel"; variant: "text"; text: "Cancel"; onClicked: dialog.done(undefined) }
    ]
}
