import QtQuick
import QtQuick.Controls.Basic

// A tooltip whose text is shown as plain characters, for names and titles from records.
ToolTip {
    id: tip
    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.palette.toolTipText
    }
}
