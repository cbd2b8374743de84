// Sources as Image reads them, run by the test main (QuickMain.cpp), which serves pictures over
// HTTP on 127.0.0.1 (pictureServer) and registers the image providers colours and later.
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

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }

    TestCase {
        name: "TurnedImageSources"
        when: windowShown

        // wide.png, 10 x 6, and damaged.png, inline.
        readonly property string wideData: "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAoAAAAGCAYAAAD68A/GAAAAE0lEQVR42mOQWxD1nxjMMJwUAgD8kX1lD1G1gwAAAABJRU5ErkJggg=="
        readonly property string damagedData: "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABgAAAAQCAYAAAAMJL+VAAAAEElEQVRub3QgaW1hZ2UgZGF0YSEhAAAAAAAAAAA="

        function make(properties) {
            const item = createTemporaryObject(turnedComponent, root, properties || {})
            verify(item)
            return item
        }

        // Each source as the file it stands for: the same size, the same pixels.
        function test_shownAsTheFile_data() {
            return [
                { tag: "data: base64", source: wideData },
                { tag: "data: base64, asynchronous", source: wideData, asynchronous: true },
                { tag: "http", source: pictureServer.base + "data/wide.png" },
                { tag: "http, asynchronous", source: pictureServer.base + "data/wide.png", asynchronous: true },
            ]
        }

        function test_shownAsTheFile(data) {
            const file = make({ source: Qt.resolvedUrl("data/wide.png"), angle: 30 })
            compare(file.status, TurnedImage.Ready)
            const item = make({ source: data.source, angle: 30, asynchronous: !!data.asynchronous, x: 100 })
            tryCompare(item, "status", TurnedImage.Ready)
            compare(item.errorString, "")
            compare(item.progress, 1)
            compare(item.sourceSize, Qt.size(10, 6))
            tryVerify(() => item.implicitWidth === file.implicitWidth && grabImage(item).equals(grabImage(file)))
        }

        // What a stranger's bytes give is what the file gives: the same reader.
        function test_badBytes_data() {
            return [
                { tag: "damaged data:", source: damagedData, error: /^data:image\/png;base64,.*\.\.\.: / },
                { tag: "not base64", source: "data:image/png;base64,@@@", error: /base64 cannot be decoded/ },
                { tag: "no comma", source: "data:image/png;base64", error: /without a comma/ },
                { tag: "damaged over http", http: "data/damaged.png", error: /damaged\.png: / },
                { tag: "404", http: "missing", error: /missing: .*Not Found/ },
                { tag: "larger than the budget", http: "huge",
                  error: /huge: the picture is larger than the memory budget of 1024 MiB/ },
                { tag: "unknown scheme", source: "gopher://example.invalid/a.png",
                  error: /only file:, qrc:, data:, image: and http\(s\): sources/ },
            ]
        }

        function test_badBytes(data) {
            ignoreWarning(new RegExp("TurnedImage: "))
            const item = make({ source: data.http ? pictureServer.base + data.http : data.source })
            tryCompare(item, "status", TurnedImage.Error)
            verify(data.error.test(item.errorString), item.errorString)
            compare(item.progress, 0)
            compare(item.sourceSize, Qt.size(0, 0))
            compare(item.implicitWidth, 0)
        }

        // Over the network progress is the fraction received: it rises through the parts the
        // server sends, and ends at 1 with Ready.
        function test_progress() {
            const item = make()
            const spy = createTemporaryObject(signalSpyComponent, root, { target: item, signalName: "progressChanged" })
            const seen = []
            item.progressChanged.connect(() => seen.push(item.progress))
            item.source = pictureServer.base + "data/bands.png"
            compare(item.status, TurnedImage.Loading)
            compare(item.progress, 0)
            tryCompare(item, "status", TurnedImage.Ready)
            compare(item.progress, 1)
            verify(seen.some(p => p > 0 && p < 1), JSON.stringify(seen))
            for (let i = 1; i < seen.length; ++i)
                verify(seen[i] >= seen[i - 1], JSON.stringify(seen))
        }

        // A download overtaken by a new source is cancelled, not read to its end.
        function test_supersededDownloadIsCancelled() {
            const before = pictureServer.closedEarly()
            const item = make({ source: pictureServer.base + "stall/bands.png" })
            tryVerify(() => item.status === TurnedImage.Loading)
            wait(50)
            item.source = Qt.resolvedUrl("data/wide.png")
            compare(item.status, TurnedImage.Ready)
            tryVerify(() => pictureServer.closedEarly() === before + 1)
        }

        function test_imageProviders_data() {
            return [
                { tag: "image", source: "image://colours/#336699", size: Qt.size(10, 6) },
                { tag: "image, asynchronous", source: "image://colours/#336699", size: Qt.size(10, 6), asynchronous: true },
                { tag: "response", source: "image://later/#336699", size: Qt.size(6, 10) },
            ]
        }

        function test_imageProviders(data) {
            const item = make({ source: data.source, asynchronous: !!data.asynchronous })
            tryCompare(item, "status", TurnedImage.Ready)
            compare(item.sourceSize, data.size)
            compare(item.implicitWidth, data.size.width)
            const shown = grabImage(item)
            compare(shown.pixel(2, 2), Qt.color("#336699"))
        }

        function test_imageProviderFailures_data() {
            return [
                { tag: "no image", source: "image://colours/nonsense", error: /the image provider gave no image/ },
                { tag: "error", source: "image://later/nonsense", error: /no such colour/ },
                { tag: "not registered", source: "image://nobody/x", error: /no image provider "nobody"/ },
            ]
        }

        function test_imageProviderFailures(data) {
            ignoreWarning(new RegExp("TurnedImage: "))
            const item = make({ source: data.source })
            tryCompare(item, "status", TurnedImage.Error)
            verify(data.error.test(item.errorString), item.errorString)
        }
    }
}
