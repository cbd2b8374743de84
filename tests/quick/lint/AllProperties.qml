// Every property, signal and enum of the item, as an application would write them: qmllint
// (tests/quick/CMakeLists.txt) must find nothing to say about this file.
import QtQuick
import Vorlane

Item {
    width: 200
    height: 200

    TurnedImage {
        id: picture
        anchors.centerIn: parent
        source: "../data/bands.png"
        angle: 30
        fillMode: Image.PreserveAspectFit
        blendColor: "white"
        transparentKey: true
        asynchronous: true
        sourceSize.width: 64
        cache: false
        steadyImplicitSize: true
        smooth: false
        mirror: true
        horizontalAlignment: Image.AlignLeft
        verticalAlignment: TurnedImage.AlignBottom

        onSourceChanged: console.log(source)
        onAngleChanged: console.log(angle)
        onFillModeChanged: console.log(fillMode === TurnedImage.Pad)
        onBlendColorChanged: console.log(blendColor)
        onTransparentKeyChanged: console.log(transparentKey)
        onAsynchronousChanged: console.log(asynchronous)
        onCacheChanged: console.log(cache)
        onSteadyImplicitSizeChanged: console.log(steadyImplicitSize)
        onPaintedGeometryChanged: console.log(paintedWidth, paintedHeight)
        onMirrorChanged: console.log(mirror)
        onHorizontalAlignmentChanged: console.log(horizontalAlignment === TurnedImage.AlignHCenter)
        onVerticalAlignmentChanged: console.log(verticalAlignment === TurnedImage.AlignVCenter)
        onStatusChanged: {
            if (status === TurnedImage.Error)
                console.log(errorString)
            else if (status === TurnedImage.Ready || status === TurnedImage.Loading || status === TurnedImage.Null)
                console.log(sourceSize.width, sourceSize.height, progress)
        }
        onProgressChanged: console.log(progress)
        onErrorStringChanged: console.log(errorString)
        onSourceSizeChanged: console.log(sourceSize)
    }

    Text { text: picture.implicitWidth + " x " + picture.implicitHeight }
}
