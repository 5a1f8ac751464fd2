import QtQuick
import QtQuick.Controls.Basic

// A label for text that comes from records or other people: shown as the characters it holds,
// never read as markup (which could also fetch remote images).
Label {
    textFormat: Text.PlainText
}
