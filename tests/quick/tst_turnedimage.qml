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
            compare(item.blendColor, Qt.color("transparent"))  // premultiplied rims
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
                // Alpha counts only at 0, and every colour of alpha 0 is the same one.
                { tag: "blendColor half alpha", property: "blendColor", value: "#80204060", expected: Qt.color("#204060") },
                { tag: "transparentKey", property: "transparentKey", value: true, expected: true },
                { tag: "asynchronous", property: "asynchronous", value: true, expected: true },
                { tag: "cache", property: "cache", value: false, expected: false },
                { tag: "steadyImplicitSize", property: "steadyImplicitSize", value: true, expected: true },
                { tag: "mirror", property: "mirror", value: true, expected: true },
                { tag: "horizontalAlignment", property: "horizontalAlignment", value: Image.AlignRight,
                  expected: TurnedImage.AlignRight },
                { tag: "verticalAlignment", property: "verticalAlignment", value: Image.AlignTop,
                  expected: TurnedImage.AlignTop },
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

        // Sources superseded while another is read are never read: 40 quick changes read the one
        // under way and the last, not all of them side by side.
        function test_asynchronousSupersededSourcesAreNotRead() {
            const item = make({ asynchronous: true })
            for (let i = 0; i < 40; ++i)
                item.source = Qt.resolvedUrl("data/large.png") + "?" + i  // 3000 x 3000: a read takes a while
            item.source = Qt.resolvedUrl("data/wide.png")
            tryCompare(item, "status", TurnedImage.Ready)
            compare(item.sourceSize, Qt.size(10, 6))
            verify(item.rebuildCounters().Reads <= 3, item.rebuildCounters().Reads + " reads")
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

        // long.png, 65535 x 1, reads well; turned by 45 degrees its buffer would be far over the
        // memory budget. Error then, and nothing of the picture stays on screen; a turn that can be
        // had shows it again.
        function test_overTheBudget_data() {
            return [{ tag: "direct", asynchronous: false }, { tag: "asynchronous", asynchronous: true }]
        }

        function test_overTheBudget(data) {
            const refusal = /TurnedImage: .*long\.png: a buffer of \d+ x \d+ pixels for this turn needs \d+ MiB, over the memory budget of 1024 MiB/
            const empty = grabImage(root)
            const item = make({ source: Qt.resolvedUrl("data/long.png"), asynchronous: data.asynchronous })
            tryCompare(item, "status", TurnedImage.Ready)
            tryVerify(() => !grabImage(root).equals(empty))

            ignoreWarning(refusal)
            item.angle = 45
            tryCompare(item, "status", TurnedImage.Error)
            verify(refusal.test("TurnedImage: " + item.errorString), item.errorString)
            compare(item.progress, 0)
            compare(item.implicitWidth, 0)
            compare(item.sourceSize, Qt.size(65535, 1))
            tryVerify(() => grabImage(root).equals(empty))
            const at45 = item.errorString
            ignoreWarning(refusal)
            item.angle = 46  // still too large: Error, with the size of this turn
            tryVerify(() => item.errorString !== at45)
            compare(item.status, TurnedImage.Error)

            item.angle = 90
            tryCompare(item, "status", TurnedImage.Ready)
            compare(item.errorString, "")
            compare(item.progress, 1)
            tryCompare(item, "implicitHeight", 65535)
            tryVerify(() => !grabImage(root).equals(empty))

            // Loaded at such an angle: the load ends in Error.
            ignoreWarning(refusal)
            const turned = make({ angle: 45, source: Qt.resolvedUrl("data/long.png"),
                                  asynchronous: data.asynchronous })
            tryCompare(turned, "status", TurnedImage.Error)
            verify(refusal.test("TurnedImage: " + turned.errorString), turned.errorString)
            compare(turned.implicitWidth, 0)
        }

        // sourceSize as on Image: the picture is read at that size, then turned. A raster picture
        // is only made smaller; a vector one is drawn at the size asked for.
        function test_sourceSize_data() {
            const svg = "data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
                        + "<rect width='20' height='10' fill='%23c03'/></svg>"
            return [
                { tag: "both", source: "data/bands.png", asked: Qt.size(12, 12), reads: Qt.size(12, 12), shown: Qt.size(12, 8) },
                { tag: "width", source: "data/bands.png", asked: Qt.size(12, -1), reads: Qt.size(12, 8), shown: Qt.size(12, 8) },
                { tag: "height", source: "data/bands.png", asked: Qt.size(-1, 4), reads: Qt.size(6, 4), shown: Qt.size(6, 4) },
                { tag: "raster not enlarged", source: "data/bands.png", asked: Qt.size(48, 48), reads: Qt.size(48, 48),
                  shown: Qt.size(24, 16) },
                { tag: "vector enlarged", source: svg, asked: Qt.size(40, -1), reads: Qt.size(40, 20), shown: Qt.size(40, 20) },
            ]
        }

        function test_sourceSize(data) {
            const source = data.source.startsWith("data:") ? data.source : Qt.resolvedUrl(data.source)
            const item = make({ source: source, sourceSize: data.asked })
            compare(item.status, TurnedImage.Ready)
            compare(item.sourceSize, data.reads)
            compare(item.implicitWidth, data.shown.width)
            compare(item.implicitHeight, data.shown.height)
            item.angle = 90  // turned after it is read at that size
            tryCompare(item, "implicitWidth", data.shown.height)

            // Set afterwards, it reads the picture again; reset, the picture's own size.
            const later = make({ source: source, asynchronous: true })
            tryCompare(later, "status", TurnedImage.Ready)
            later.sourceSize = data.asked
            tryCompare(later, "implicitWidth", data.shown.width)
            compare(later.sourceSize, data.reads)
            later.sourceSize = undefined
            tryVerify(() => later.sourceSize.width > 0 && later.sourceSize.width !== data.asked.width)
        }

        // cache (on by default): items of the same file read it once between them, capture it once
        // for the same settings, and show the same pixels; cache: false reads it for itself.
        function test_cache_data() {
            return [{ tag: "direct", asynchronous: false }, { tag: "asynchronous", asynchronous: true }]
        }

        function test_cache(data) {
            const source = Qt.resolvedUrl("data/large.png")
            const first = make({ source: source, asynchronous: data.asynchronous, sourceSize: Qt.size(30, 30), angle: 30 })
            compare(first.cache, true)
            tryCompare(first, "status", TurnedImage.Ready)
            const second = make({ source: source, asynchronous: data.asynchronous, sourceSize: Qt.size(30, 30), angle: 30,
                                  x: 100 })
            tryCompare(second, "status", TurnedImage.Ready)
            // One read and one capture with its alpha recovered, between the two.
            compare(first.rebuildCounters().Reads + second.rebuildCounters().Reads, 1)
            compare(first.rebuildCounters().Captures + second.rebuildCounters().Captures, 1)
            compare(second.sourceSize, Qt.size(30, 30))
            tryVerify(() => grabImage(first).equals(grabImage(second)))
            // Another blend colour is another capture of the same read.
            const blended = make({ source: source, asynchronous: data.asynchronous, sourceSize: Qt.size(30, 30),
                                   blendColor: "black", x: 150 })
            tryCompare(blended, "status", TurnedImage.Ready)
            compare(blended.rebuildCounters().Reads, 0)
            compare(blended.rebuildCounters().Captures, 1)

            const own = make({ source: source, asynchronous: data.asynchronous, cache: false })
            tryCompare(own, "status", TurnedImage.Ready)
            compare(own.rebuildCounters().Reads, 1)
            compare(own.rebuildCounters().Captures, 1)
            compare(own.sourceSize, Qt.size(3000, 3000))
        }

        // The module with and without its version.
        function test_import_data() {
            return [{ tag: "unversioned", line: "import Vorlane" }, { tag: "1.0", line: "import Vorlane 1.0" }]
        }

        function test_import(data) {
            const item = createTemporaryQmlObject(data.line + "\nTurnedImage { source: '"
                                                  + Qt.resolvedUrl("data/bands.png") + "' }", root)
            compare(item.status, TurnedImage.Ready)
        }

        function test_relativeSource() {
            const item = make({ source: "data/bands.png" })
            compare(item.status, TurnedImage.Ready)
        }

        function test_unsupportedScheme() {
            const item = make()
            ignoreWarning(/only file:, qrc:, data:, image: and http\(s\): sources/)
            item.source = "ftp://example.invalid/picture.png"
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

        // steadyImplicitSize: the square that holds the picture at every angle, whatever the
        // angle, with the picture centred in it as in an item given that size.
        function test_steadyImplicitSize() {
            const item = make({ source: Qt.resolvedUrl("data/bands.png"), steadyImplicitSize: true })
            compare(item.implicitWidth, 29)  // 24 x 16: its diagonal, 28.8, rounded up
            compare(item.implicitHeight, 29)
            const sized = make({ source: Qt.resolvedUrl("data/bands.png"), width: 29, height: 29, x: 100 })
            for (const angle of [30, 77, 90, -135]) {
                item.angle = angle
                sized.angle = angle
                tryVerify(() => grabImage(item).equals(grabImage(sized)), 5000, "angle " + angle)
                compare(item.implicitWidth, 29)
                compare(item.implicitHeight, 29)
            }
            item.angle = 30
            item.steadyImplicitSize = false
            tryCompare(item, "implicitHeight", 26)  // 24 x 16 turned by 30 degrees: 29 x 26
            compare(item.implicitWidth, 29)
        }

        function test_paintedSize_data() {
            return [
                { tag: "own size", properties: {}, painted: Qt.size(24, 16) },
                { tag: "turned", properties: { angle: 30 }, painted: Qt.size(29, 26) },
                { tag: "padded", properties: { width: 60, height: 40 }, painted: Qt.size(24, 16) },
                { tag: "fit", properties: { width: 12, height: 12, fillMode: Image.PreserveAspectFit },
                  painted: Qt.size(12, 8) },
                { tag: "stretched", properties: { width: 40, height: 30, fillMode: Image.Stretch },
                  painted: Qt.size(40, 30) },
            ]
        }

        function test_paintedSize(data) {
            const properties = Object.assign({ source: Qt.resolvedUrl("data/bands.png") }, data.properties)
            const item = make(properties)
            tryCompare(item, "paintedWidth", data.painted.width)
            compare(item.paintedHeight, data.painted.height)
            item.source = ""
            compare(item.paintedWidth, 0)
        }

        // The alignments put the picture where an item of its own size at that place shows it.
        function test_alignment_data() {
            return [
                { tag: "left top", h: Image.AlignLeft, v: Image.AlignTop, x: 0, y: 0 },
                { tag: "right bottom", h: Image.AlignRight, v: Image.AlignBottom, x: 36, y: 24 },
                { tag: "centre", h: Image.AlignHCenter, v: Image.AlignVCenter, x: 18, y: 12 },
                { tag: "left bottom", h: Image.AlignLeft, v: Image.AlignBottom, x: 0, y: 24 },
            ]
        }

        function test_alignment(data) {
            const framed = createTemporaryObject(frameComponent, root)
            const aligned = turnedComponent.createObject(framed, {
                source: Qt.resolvedUrl("data/bands.png"), width: 60, height: 40,
                horizontalAlignment: data.h, verticalAlignment: data.v })
            compare(aligned.horizontalAlignment, data.h)
            const reference = createTemporaryObject(frameComponent, root, { x: 100 })
            turnedComponent.createObject(reference, { source: Qt.resolvedUrl("data/bands.png"), x: data.x, y: data.y })
            tryVerify(() => grabImage(framed).equals(grabImage(reference)))
        }

        function test_refusedAlignment() {
            const item = make()
            ignoreWarning(/horizontalAlignment 8 is not one of/)
            item.horizontalAlignment = Text.AlignJustify
            compare(item.horizontalAlignment, Image.AlignHCenter)
        }

        // mirror flips the painted picture left to right where it stands.
        function test_mirror() {
            const plain = make({ source: Qt.resolvedUrl("data/bands.png"), angle: 30 })
            const mirrored = make({ source: Qt.resolvedUrl("data/bands.png"), angle: 30, mirror: true, x: 100 })
            wait(50)
            const a = grabImage(plain)
            const b = grabImage(mirrored)
            let differs = false
            for (let y = 0; y < 26; ++y)
                for (let x = 0; x < 29; ++x) {
                    // Within a level: Qt Quick blends a flipped texture by another path.
                    const p = b.pixel(x, y)
                    const q = a.pixel(28 - x, y)
                    verify(Math.abs(p.r - q.r) < 1.5 / 255 && Math.abs(p.g - q.g) < 1.5 / 255
                           && Math.abs(p.b - q.b) < 1.5 / 255, "at " + x + "," + y + ": " + p + " " + q)
                    differs = differs || a.pixel(x, y) !== a.pixel(28 - x, y)
                }
            verify(differs)
        }

        // Scaled four times, smooth (the default, as Image) filters linearly: blocks of four by
        // four have inner steps. smooth: false keeps nearest: each block is one colour.
        function test_smooth_data() {
            return [{ tag: "smooth", smooth: true }, { tag: "nearest", smooth: false }]
        }

        function test_smooth(data) {
            const item = make({ source: Qt.resolvedUrl("data/bands.png"), scale: 4,
                                transformOrigin: Item.TopLeft, smooth: data.smooth })
            compare(item.smooth, data.smooth)
            wait(50)
            const shown = grabImage(root)
            let steps = 0
            for (let y = 0; y < 16; ++y)
                for (let x = 0; x < 24; ++x)
                    if (shown.pixel(4 * x + 1, 4 * y + 1) !== shown.pixel(4 * x + 2, 4 * y + 2))
                        ++steps
            verify(data.smooth ? steps > 10 : steps === 0, steps + " blocks with steps")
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

        Component {
            id: framedComponent
            Item {
                property alias image: image
                width: 60
                height: 60
                TurnedImage { id: image }
            }
        }

        // An item wholly outside its window turns nothing while its angle changes, though it takes
        // the size its picture turns to; brought into view, by its own move or an ancestor's, it
        // turns once, for the last angle.
        function test_itemOutsideTheWindowTurnsNothing_data() {
            return [
                { tag: "moved off", away: (frame, item) => { item.x = -10000 }, back: (frame, item) => { item.x = 0 } },
                { tag: "far below", away: (frame, item) => { item.y = 10000 },
                  back: (frame, item) => { item.y = 0 } },
                { tag: "its parent moved off", away: (frame, item) => { frame.x = 10000 },
                  back: (frame, item) => { frame.x = 0 } },
                { tag: "clipped away by an ancestor", away: (frame, item) => { frame.clip = true; item.x = 100 },
                  back: (frame, item) => { item.x = 0 } },
            ]
        }

        function test_itemOutsideTheWindowTurnsNothing(data) {
            const frame = createTemporaryObject(framedComponent, root)
            const item = frame.image
            item.source = Qt.resolvedUrl("data/bands.png")
            item.angle = 10
            tryCompare(item, "implicitHeight", 20)
            wait(50)
            const before = item.rebuildCounters()
            data.away(frame, item)
            for (let a = 11; a < 60; ++a) {
                item.angle = a
                wait(1)
            }
            wait(50)
            compare(item.rebuildCounters().Rotated, before.Rotated)
            compare(item.implicitHeight, 29) // 24 x 16 turned by 59 degrees
            data.back(frame, item)
            tryVerify(() => item.rebuildCounters().Rotated === before.Rotated + 1)
            wait(50)
            compare(item.rebuildCounters().Rotated, before.Rotated + 1)
            compare(item.paintedHeight, 29)
        }
    }

    TestCase {
        name: "TurnedImageFrames"
        when: windowShown

        // Frames the window shows while fn runs and everything it set off settles.
        function framesDuring(fn) {
            let frames = 0
            const count = () => ++frames
            const win = root.Window.window
            wait(50)
            win.frameSwapped.connect(count)
            fn()
            wait(100)
            win.frameSwapped.disconnect(count)
            return frames
        }

        // One frame per change, synchronous or not, and per step of an animation; never one more
        // for what the rebuild itself changed (the texture, the implicit size).
        function test_oneFramePerChange_data() {
            return [{ tag: "direct", asynchronous: false }, { tag: "asynchronous", asynchronous: true }]
        }

        function test_oneFramePerChange(data) {
            const item = createTemporaryObject(turnedComponent, root,
                                               { source: Qt.resolvedUrl("data/bands.png"),
                                                 asynchronous: data.asynchronous })
            tryCompare(item, "status", TurnedImage.Ready)
            for (const angle of [10, 45, 90]) {
                compare(framesDuring(() => { item.angle = angle }), 1, "angle " + angle)
                compare(item.angle, angle)
            }
            // Several changes at once: one frame, for the last of them.
            compare(framesDuring(() => { item.angle = 20; item.angle = 30; item.blendColor = "black" }), 1)

            let changes = 0
            const changed = () => ++changes
            item.angleChanged.connect(changed)
            const animation = createTemporaryObject(animationComponent, root, { target: item })
            const frames = framesDuring(() => { animation.start(); wait(400) })
            item.angleChanged.disconnect(changed)
            verify(changes > 5, "the animation ran")
            verify(frames <= changes + 1, frames + " frames for " + changes + " angles")
        }

        // As on Image: an item of no area draws nothing, whatever its fillMode.
        function test_noAreaDrawsNothing_data() {
            return [
                { tag: "0 x 0", width: 0, height: 0, fillMode: Image.Pad },
                { tag: "negative", width: -5, height: -8, fillMode: Image.Pad },
                { tag: "no width", width: 0, height: 30, fillMode: Image.Pad },
                { tag: "0 x 0 stretched", width: 0, height: 0, fillMode: Image.Stretch },
            ]
        }

        function test_noAreaDrawsNothing(data) {
            const empty = grabImage(root)
            const item = createTemporaryObject(turnedComponent, root,
                                               { source: Qt.resolvedUrl("data/bands.png"), x: 60, y: 60,
                                                 angle: 30, width: data.width, height: data.height,
                                                 fillMode: data.fillMode })
            compare(item.status, TurnedImage.Ready)
            wait(50)
            verify(grabImage(root).equals(empty))
            // Given an area, it draws; taken away again, nothing is left.
            item.width = 30
            item.height = 30
            tryVerify(() => !grabImage(root).equals(empty))
            item.width = data.width
            item.height = data.height
            tryVerify(() => grabImage(root).equals(empty))
        }

        // A handler names a signal's value as the property, with no warning; a function's
        // formal parameter receives it.
        function test_handlersNameTheirValues() {
            failOnWarning(/not declared/)
            const item = createTemporaryQmlObject(
                "import Vorlane\n"
                + "TurnedImage { property var seen: []; property var given: []\n"
                + "  onStatusChanged: seen.push(status)\n"
                + "  onAngleChanged: seen.push(angle)\n"
                + "  onSourceSizeChanged: seen.push(sourceSize.width)\n"
                + "  onProgressChanged: function (value) { given.push(value) } }", root)
            item.angle = 12
            item.source = Qt.resolvedUrl("data/bands.png")
            compare(item.seen, [12, 24, TurnedImage.Ready])
            compare(item.given, [1])
        }
    }

    Component {
        id: frameComponent
        Item { width: 60; height: 40 }
    }

    Component {
        id: animationComponent
        NumberAnimation { property: "angle"; from: 0; to: 90; duration: 300 }
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }
}
