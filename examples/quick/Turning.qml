// A picture turned by a slider, or turning by itself.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorlane

ApplicationWindow {
    id: window
    width: 360
    height: 360
    visible: true
    title: "Vorlane in Qt Quick"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8

        TurnedImage {
            id: picture
            objectName: "picture"
            Layout.fillWidth: true
            Layout.fillHeight: true
            source: "qrc:/VorlaneLogo.bmp"
            asynchronous: true  // read and built off the GUI thread; the window shows at once
            transparentKey: true
            angle: slider.value

            NumberAnimation on angle {
                id: spin
                running: false
                from: 0
                to: 360
                duration: 4000
                loops: Animation.Infinite
            }
        }

        RowLayout {
            Slider {
                id: slider
                Layout.fillWidth: true
                from: -180
                to: 180
                enabled: !spin.running
            }
            Button {
                text: spin.running ? "Stop" : "Spin"
                onClicked: spin.running = !spin.running
            }
        }
        Label {
            text: picture.status === TurnedImage.Error ? picture.errorString
                  : picture.status === TurnedImage.Loading ? "Loading…"
                  : "%1° turned %2 x %3".arg(picture.angle.toFixed(1))
                    .arg(picture.implicitWidth).arg(picture.implicitHeight)
        }
    }
}
