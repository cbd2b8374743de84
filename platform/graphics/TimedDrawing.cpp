/*
 * Draws an SVG document through a painter until a deadline passes. RenderBefore opens a second
 * painter on a TForwardingDevice, whose engine takes the renderer's state changes and draw calls
 * and repeats them on the target painter. The draw calls ask Go first, which sets FStopped for
 * good once the clock is past the deadline, and RenderBefore turns that flag into its result. The
 * engine relies on the save RenderBefore makes beforehand, because Clip restores to that level and
 * saves it again. The time limit is kept apart in a process-wide atomic; RenderBefore takes a
 * deadline and does not read it.
 */
#include "TimedDrawing.h"

#include "Exception.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <atomic>

namespace Vorlane {

namespace {

// Held as a bare count of milliseconds; atomic, so one thread may set it while others read it.
std::atomic<long long> gDrawingTime{DefaultSvgDrawingTime.count()};

// Hands each call on to the target painter with the state the document's painter has, over the
// state the target had (its transform and clip stay beneath the document's), after a look at the
// clock.
class TForwardingEngine : public QPaintEngine
{
public:
    // AllFeatures keeps QPainter from emulating what an engine lacks, so calls arrive much as the
    // renderer made them. FBase is copied here, before updateState first changes the target's
    // transform.
    TForwardingEngine(QPainter& target, std::chrono::steady_clock::time_point deadline)
        : QPaintEngine(QPaintEngine::AllFeatures),
          FTarget(target),
          FBase(target.worldTransform()),
          FDeadline(deadline)
    {
    }

    bool Stopped() const { return FStopped; }

    // QPainter::begin fails when its engine's begin returns false. The target is already active,
    // so there is nothing to open here or close in end.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override
    {
        const QPaintEngine::DirtyFlags dirty = state.state();
        // The clip goes first: Clip may restore the target, which would undo settings and a
        // transform applied before it.
        if (dirty & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled))
            Clip(state);
        Apply(state, dirty);
        // Document coordinates pass through the document's transform, then the target's: with a
        // document shift of 10 and a target scale of 2, x = 0 lands on 20. It is set even when the
        // transform is not dirty, since Clip may have just restored the target's own.
        FTarget.setWorldTransform(state.transform() * FBase);
    }

    void drawRects(const QRect* rects, int count) override
    {
        if (Go())
            FTarget.drawRects(rects, count);
    }
    void drawRects(const QRectF* rects, int count) override
    {
        if (Go())
            FTarget.drawRects(rects, count);
    }
    void drawLines(const QLine* lines, int count) override
    {
        if (Go())
            FTarget.drawLines(lines, count);
    }
    void drawLines(const QLineF* lines, int count) override
    {
        if (Go())
            FTarget.drawLines(lines, count);
    }
    void drawEllipse(const QRectF& rect) override
    {
        if (Go())
            FTarget.drawEllipse(rect);
    }
    void drawEllipse(const QRect& rect) override
    {
        if (Go())
            FTarget.drawEllipse(rect);
    }
    void drawPath(const QPainterPath& path) override
    {
        if (Go())
            FTarget.drawPath(path);
    }
    void drawPoints(const QPointF* points, int count) override
    {
        if (Go())
            FTarget.drawPoints(points, count);
    }
    void drawPoints(const QPoint* points, int count) override
    {
        if (Go())
            FTarget.drawPoints(points, count);
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override { Polygon(points, count, mode); }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override { Polygon(points, count, mode); }
    void drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) override
    {
        if (Go())
            FTarget.drawPixmap(rect, pixmap, source);
    }
    void drawTiledPixmap(const QRectF& rect, const QPixmap& pixmap, const QPointF& offset) override
    {
        if (Go())
            FTarget.drawTiledPixmap(rect, pixmap, offset);
    }
    void drawImage(const QRectF& rect, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override
    {
        if (Go())
            FTarget.drawImage(rect, image, source, flags);
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        if (Go())
            FTarget.drawTextItem(at, item);
    }

private:
    // Exactly at the deadline a call still draws; only a later time stops it. Once FStopped is set
    // the clock is not read again. State updates do not come through here, so they still reach the
    // target after the stop.
    bool Go()
    {
        if (!FStopped && std::chrono::steady_clock::now() > FDeadline)
            FStopped = true;
        return !FStopped;
    }

    // The settings of state that dirty names, but the clip and the transform.
    void Apply(const QPaintEngineState& state, QPaintEngine::DirtyFlags dirty)
    {
        if (dirty & DirtyPen)
            FTarget.setPen(state.pen());
        if (dirty & DirtyBrush)
            FTarget.setBrush(state.brush());
        if (dirty & DirtyBrushOrigin)
            FTarget.setBrushOrigin(state.brushOrigin());
        if (dirty & DirtyFont)
            FTarget.setFont(state.font());
        if (dirty & DirtyBackground)
            FTarget.setBackground(state.backgroundBrush());
        if (dirty & DirtyBackgroundMode)
            FTarget.setBackgroundMode(state.backgroundMode());
        if (dirty & DirtyHints) {
            // Turning hints on leaves the others as they were, so those the document lacks are
            // turned off first. If the target has Antialiasing and the document only
            // SmoothPixmapTransform, the first call clears the one and the second sets the other.
            FTarget.setRenderHints(~state.renderHints(), false);
            FTarget.setRenderHints(state.renderHints(), true);
        }
        if (dirty & DirtyCompositionMode)
            FTarget.setCompositionMode(state.compositionMode());
        if (dirty & DirtyOpacity)
            FTarget.setOpacity(state.opacity());
    }

    // The document's clip within the target's own: a clip that replaces or ends the document's
    // goes back to the target's first (restore, which takes the other settings back too), then
    // narrows it.
    void Clip(const QPaintEngineState& state)
    {
        // True only when this update is the one that switched clipping off, not whenever clipping
        // happens to be off.
        const bool off = (state.state() & DirtyClipEnabled) && !state.isClipEnabled();
        const Qt::ClipOperation operation = state.clipOperation();
        if (off || operation == Qt::NoClip || operation == Qt::ReplaceClip) {
            FTarget.restore();
            FTarget.save();
            // The restore also dropped settings sent in earlier updates, which are no longer
            // marked dirty, so the whole state is sent again.
            Apply(state, AllDirty);
        }
        if (off || operation == Qt::NoClip)
            return;
        // The clip is given in the document's coordinates, so the transform must be in place
        // before it is set; after a restore the target has only its own.
        FTarget.setWorldTransform(state.transform() * FBase);
        if (state.state() & DirtyClipPath)
            FTarget.setClipPath(state.clipPath(), Qt::IntersectClip);
        else if (state.state() & DirtyClipRegion)
            FTarget.setClipRegion(state.clipRegion(), Qt::IntersectClip);
    }

    // One body for integer and floating point corners. The mode picks the fill rule, except that a
    // convex polygon has a call of its own and a polyline is neither closed nor filled.
    template <class Point> void Polygon(const Point* points, int count, PolygonDrawMode mode)
    {
        if (!Go())
            return;
        switch (mode) {
        case OddEvenMode: FTarget.drawPolygon(points, count, Qt::OddEvenFill); break;
        case WindingMode: FTarget.drawPolygon(points, count, Qt::WindingFill); break;
        case ConvexMode: FTarget.drawConvexPolygon(points, count); break;
        case PolylineMode: FTarget.drawPolyline(points, count); break;
        }
    }

    QPainter& FTarget;
    const QTransform FBase;
    const std::chrono::steady_clock::time_point FDeadline;
    // Goes from false to true once and is not reset, so an engine serves a single drawing.
    bool FStopped = false;
};

// The target's device as the document's painter sees it (its size and resolution decide units
// and fonts), drawn through the forwarding engine.
class TForwardingDevice : public QPaintDevice
{
public:
    // Dereferences the target's device, so the target must have one; RenderBefore checks that
    // before it constructs this.
    TForwardingDevice(QPainter& target, std::chrono::steady_clock::time_point deadline)
        : FDevice(*target.device()),
          FEngine(target, deadline)
    {
    }

    QPaintEngine* paintEngine() const override { return &FEngine; }
    bool Stopped() const { return FEngine.Stopped(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return FDevice.width();
        case PdmHeight: return FDevice.height();
        case PdmWidthMM: return FDevice.widthMM();
        case PdmHeightMM: return FDevice.heightMM();
        case PdmNumColors: return FDevice.colorCount();
        case PdmDepth: return FDevice.depth();
        case PdmDpiX: return FDevice.logicalDpiX();
        case PdmDpiY: return FDevice.logicalDpiY();
        case PdmPhysicalDpiX: return FDevice.physicalDpiX();
        case PdmPhysicalDpiY: return FDevice.physicalDpiY();
        case PdmDevicePixelRatio: return FDevice.devicePixelRatio();
        // Metrics are integers, so the ratio is scaled to keep its fraction: with Qt's factor of
        // 65536, a ratio of 1.5 is passed as 98304.
        case PdmDevicePixelRatioScaled: return int(FDevice.devicePixelRatioF() * devicePixelRatioFScale());
        }
        return QPaintDevice::metric(metric);
    }

private:
    const QPaintDevice& FDevice;
    // Mutable because paintEngine is const in QPaintDevice yet must hand out an engine that can be
    // changed.
    mutable TForwardingEngine FEngine;
};

} // namespace

std::chrono::milliseconds SvgDrawingTime()
{
    return std::chrono::milliseconds(gDrawingTime.load());
}

void SetSvgDrawingTime(std::chrono::milliseconds time)
{
    // Negative times give the default too, so the stored limit stays above zero.
    gDrawingTime.store(time.count() > 0 ? time.count() : DefaultSvgDrawingTime.count());
}

void ThrowTooLongToDraw(const QString& fileName, std::chrono::milliseconds time)
{
    // Divided as a double to keep fractions: 1500 ms reads as 1.5 s, where whole division would
    // say 1.
    throw EInvalidGraphic(QStringLiteral("Picture file \"%1\" took longer than %2 s to draw")
                              .arg(fileName)
                              .arg(double(time.count()) / 1000));
}

bool RenderBefore(QSvgRenderer& renderer, QPainter& painter, const QRectF& bounds,
                  std::chrono::steady_clock::time_point deadline)
{
    // Counts as finished, not as out of time. It also guards the device's constructor, which
    // dereferences painter.device().
    if (!painter.isActive() || !painter.device())
        return true; // nothing to draw on
    painter.save(); // the target's own state, which the document's clip goes back to
    TForwardingDevice device(painter, deadline);
    {
        // The block ends this painter while the device still exists and before the target is
        // restored, so nothing is forwarded after the restore.
        QPainter document(&device);
        // The document starts from the target's state, as it would drawn on the target itself.
        document.setPen(painter.pen());
        document.setBrush(painter.brush());
        document.setBrushOrigin(painter.brushOrigin());
        document.setFont(painter.font());
        document.setBackground(painter.background());
        document.setBackgroundMode(painter.backgroundMode());
        document.setRenderHints(painter.renderHints());
        document.setCompositionMode(painter.compositionMode());
        document.setOpacity(painter.opacity());
        renderer.render(&document, bounds);
    }
    // Clip pairs its restore with a save, so one saved level is left here however often the clip
    // was replaced.
    painter.restore();
    return !device.Stopped();
}

} // namespace Vorlane
