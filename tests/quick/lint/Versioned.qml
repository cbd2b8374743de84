// The module imported with its version, as older code writes it.
import QtQuick 2.15
import Vorlane 1.0

TurnedImage {
    source: "../data/bands.png"
    angle: 45
    fillMode: Image.Pad
}
