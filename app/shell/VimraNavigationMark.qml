import QtQuick
import Brelt

// The brand mark, drawn tinted; decorative.
TintedImage {
    property real size: 24
    width: size
    height: size
    source: ":/assets/branding/vimra-mark.png"
    Accessible.ignored: true
}
