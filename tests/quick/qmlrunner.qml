// Run by Qt's own qml runner without -a widget, so under a QGuiApplication: both items show their
// picture. Exits 0 once both are Ready at their turned size and drawn, 1 on an Error, 2 on a timeout.
import QtQuick
import Vorlane

Window {
    width: 80
    height: 40
    visible: true

    TurnedImage { id: direct; source: "data/bands.png"; angle: 30 }
    TurnedImage { id: asynchronous; x: 40; source: "data/bands.png"; angle: 30; asynchronous: true }

    onFrameSwapped: {
        if (direct.status === TurnedImage.Error || asynchronous.status === TurnedImage.Error)
            Qt.exit(1)
        else if (direct.status === TurnedImage.Ready && asynchronous.status === TurnedImage.Ready
                 && direct.implicitWidth === 29 && asynchronous.implicitWidth === 29)
            Qt.exit(0)
    }

    Timer { interval: 10000; running: true; onTriggered: Qt.exit(2) }
}
