import QtQuick
import QtTest
import Vorlane

Item {
    id: root
    width: 200
    height: 200

    Component {
        id: turnedComponent
        TurnedImage {}
    }

    TestCase {
        name: "TurnedImage"
        when: windowShown

        function make(properties) {
            const item = createTemporaryObject(turnedComponent, root, properties || {})
            verify(item)
            return item
        }

        function test_defaults() {
            const item = make()
            compare(item.status, TurnedImage.Null)
            compare(item.errorString, "")
            compare(item.angle, 0)
            compare(item.fillMode, Image.Pad)
            compare(item.blendColor, Qt.color("white"))
            compare(item.transparentKey, false)
            compare(item.asynchronous, false)
            compare(item.progress, 0)
            compare(item.implicitWidth, 0)
        }

        function test_signals_data() {
            return [
                { tag: "angle", property: "angle", value: 405, expected: 405 },
                { tag: "fillMode", property: "fillMode", value: Image.Stretch, expected: Image.Stretch },
                { tag: "fillMode fit", property: "fillMode", value: Image.PreserveAspectFit,
                  expected: TurnedImage.PreserveAspectFit },
                { tag: "blendColor", property: "blendColor", value: "#204060", expected: Qt.color("#204060") },
                { tag: "transparentKey", property: "transparentKey", value: true, expected: true },
                { tag: "asynchronous", property: "asynchronous", value: true, expected: true },
                { tag: "source", property: "source", value: Qt.resolvedUrl("data/bands.png"),
                  expected: Qt.resolvedUrl("data/bands.png") },
            ]
        }

        function test_signals(data) {
            const item = make()
            const spy = createTemporaryObject(signalSpyComponent, root,
                                              { target: item, signalName: data.property + "Changed" })
            item[data.property] = data.value
            compare(item[data.property], data.expected)
            compare(spy.count, 1)
            item[data.property] = data.value  // the same value again says nothing
            compare(spy.count, 1)
        }

        function test_refusedFillMode() {
            const item = make()
            ignoreWarning(/fillMode 2 is not supported/)
            item.fillMode = Image.PreserveAspectCrop
            compare(item.fillMode, Image.Pad)
        }

        function test_status_data() {
            return [
                { tag: "good", file: "data/bands.png", status: TurnedImage.Ready, error: "" },
                { tag: "missing", file: "data/no-such-picture.png", status: TurnedImage.Error,
                  error: "no-such-picture.png" },
                { tag: "damaged", file: "data/damaged.png", status: TurnedImage.Error, error: "damaged.png" },
            ]
        }

        function test_status(data) {
            const item = make()
            const statusSpy = createTemporaryObject(signalSpyComponent, root,
                                                    { target: item, signalName: "statusChanged" })
            if (data.status === TurnedImage.Error)
                ignoreWarning(new RegExp("TurnedImage: .*" + data.error))
            item.source = Qt.resolvedUrl(data.file)
            compare(item.status, data.status)
            compare(statusSpy.count, 1)
            if (data.error === "") {
                compare(item.errorString, "")
                compare(item.sourceSize, Qt.size(24, 16))
                compare(item.implicitWidth, 24)
            } else {
                verify(item.errorString.indexOf(data.error) >= 0, item.errorString)
                compare(item.sourceSize, Qt.size(0, 0))
                compare(item.implicitWidth, 0)  // a failed load shows nothing
            }
            item.source = ""
            compare(item.status, TurnedImage.Null)
            compare(item.errorString, "")
        }

        // Read on another thread: Loading at once, then what a synchronous load gives, texts included.
        function test_asynchronous_data() {
            return test_status_data()
        }

        function test_asynchronous(data) {
            const item = make({ asynchronous: true })
            const statusSpy = createTemporaryObject(signalSpyComponent, root,
                                                    { target: item, signalName: "statusChanged" })
            const progressSpy = createTemporaryObject(signalSpyComponent, root,
                                                      { target: item, signalName: "progressChanged" })
            if (data.status === TurnedImage.Error)
                ignoreWarning(new RegExp("TurnedImage: .*" + data.error))
            item.source = Qt.resolvedUrl(data.file)
            compare(item.status, TurnedImage.Loading)
            compare(item.progress, 0)
            tryCompare(item, "status", data.status)
            compare(statusSpy.count, 2)
            compare(item.progress, data.status === TurnedImage.Ready ? 1 : 0)
            compare(progressSpy.count, data.status === TurnedImage.Ready ? 1 : 0)

            if (data.status === TurnedImage.Error)
                ignoreWarning(new RegExp("TurnedImage: .*" + data.error))
            const direct = make({ source: Qt.resolvedUrl(data.file) })
            compare(item.errorString, direct.errorString)
            compare(item.sourceSize, direct.sourceSize)
            tryCompare(item, "implicitWidth", direct.implicitWidth)
        }

        // While a new picture loads the old one stays; a failed load then shows nothing.
        function test_asynchronousKeepsWhatItShowsUntilDone() {
            const item = make({ source: Qt.resolvedUrl("data/bands.png"), asynchronous: true })
            tryCompare(item, "status", TurnedImage.Ready)
            compare(item.sourceSize, Qt.size(24, 16))

            item.source = Qt.resolvedUrl("data/wide.png")
            compare(item.status, TurnedImage.Loading)
            compare(item.sourceSize, Qt.size(24, 16))
            compare(item.implicitWidth, 24)
            tryCompare(item, "status", TurnedImage.Ready)
            compare(item.sourceSize, Qt.size(10, 6))
            tryCompare(item, "implicitWidth", 10)

            ignoreWarning(/TurnedImage: .*damaged.png/)
            item.source = Qt.resolvedUrl("data/damaged.png")
            compare(item.implicitWidth, 10)
            tryCompare(item, "status", TurnedImage.Error)
            compare(item.sourceSize, Qt.size(0, 0))
            tryCompare(item, "implicitWidth", 0)
        }

        // Only the last source set lands, however the reads finish.
        function test_asynchronousLastSourceWins() {
            const item = make({ asynchronous: true })
            const statusSpy = createTemporaryObject(signalSpyComponent, root,
                                                    { target: item, signalName: "statusChanged" })
            item.source = Qt.resolvedUrl("data/bands.png")
            item.source = Qt.resolvedUrl("data/damaged.png")
            item.source = Qt.resolvedUrl("data/wide.png")
            tryCompare(item, "status", TurnedImage.Ready)
            wait(100)  // the earlier reads have long finished
            compare(item.status, TurnedImage.Ready)
            compare(item.sourceSize, Qt.size(10, 6))
            compare(statusSpy.count, 2)

            item.source = Qt.resolvedUrl("data/bands.png")
            item.source = ""  // cleared while reading: nothing, and nothing lands later
            compare(item.status, TurnedImage.Null)
            wait(100)
            compare(item.status, TurnedImage.Null)
            compare(item.implicitWidth, 0)
        }

        // Settings changed on an asynchronous item are built off the GUI thread, into the frame a
        // synchronous item shows for them.
        function test_asynchronousRebuildsMatchDirect() {
            const direct = make({ source: Qt.resolvedUrl("data/bands.png") })
            const turned = make({ source: Qt.resolvedUrl("data/bands.png"), asynchronous: true, x: 100 })
            tryCompare(turned, "status", TurnedImage.Ready)
            const steps = [{ angle: 30 }, { angle: 90, transparentKey: true }, { blendColor: "#204060" },
                           { angle: -135, fillMode: Image.Stretch, width: 40, height: 30 }]
            for (const step of steps) {
                for (const name in step) {
                    direct[name] = step[name]
                    turned[name] = step[name]
                }
                tryVerify(() => turned.implicitWidth === direct.implicitWidth
                                && grabImage(turned).equals(grabImage(direct)), 5000, JSON.stringify(step))
            }
            compare(turned.status, TurnedImage.Ready)
        }

        function test_asynchronousItemGoneWhileReading() {
            const item = turnedComponent.createObject(root, { asynchronous: true })
            item.source = Qt.resolvedUrl("data/bands.png")
            item.destroy()
            wait(100)  // the read finishes with no item to report to
        }

        function test_relativeSource() {
            const item = make({ source: "data/bands.png" })
            compare(item.status, TurnedImage.Ready)
        }

        function test_unsupportedScheme() {
            const item = make()
            ignoreWarning(/only file: and qrc: sources/)
            item.source = "http://example.invalid/picture.png"
            compare(item.status, TurnedImage.Error)
        }

        function test_implicitSize_data() {
            return [
                { tag: "0", angle: 0, width: 24, height: 16 },
                { tag: "30", angle: 30, width: 29, height: 26 },
                { tag: "90", angle: 90, width: 16, height: 24 },
                { tag: "-270", angle: -270, width: 16, height: 24 },
            ]
        }

        function test_implicitSize(data) {
            const item = make({ source: Qt.resolvedUrl("data/bands.png") })
            item.angle = data.angle
            // The turned size follows at the next frame, with the rebuild.
            tryCompare(item, "implicitWidth", data.width)
            compare(item.implicitHeight, data.height)
        }

        // A hidden item turns nothing while its angle changes; shown again, it turns once, for the
        // last angle.
        function test_hiddenItemTurnsNothing() {
            const item = make({ source: Qt.resolvedUrl("data/bands.png"), angle: 10 })
            tryCompare(item, "implicitWidth", 27)
            tryCompare(item, "implicitHeight", 20)
            wait(50)
            const before = item.rebuildCounters()
            item.visible = false
            for (let a = 11; a < 60; ++a) {
                item.angle = a
                wait(1)
            }
            wait(50)
            compare(item.rebuildCounters().Rotated, before.Rotated)
            compare(item.implicitHeight, 20)
            item.visible = true
            tryCompare(item, "implicitHeight", 29)  // 24 x 16 turned by 59 degrees
            wait(50)
            compare(item.rebuildCounters().Rotated, before.Rotated + 1)
        }
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }
}
