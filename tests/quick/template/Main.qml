// A program's main QML file as Qt Creator's Qt Quick template writes it, with a turned picture
// from the network: TemplateProgramTest.cpp loads it, qmllint checks it.
import QtQuick
import Vorlane

Window {
    id: window

    required property url pictureUrl

    width: 120
    height: 120
    visible: true
    title: qsTr("Turned")

    TurnedImage {
        id: picture
        objectName: "picture"
        anchors.centerIn: parent
        source: window.pictureUrl
        asynchronous: true

        NumberAnimation on angle {
            from: 0
            to: 90
            duration: 300
            running: picture.status === TurnedImage.Ready
        }
    }
}
