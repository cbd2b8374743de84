/*
 * Estimates how much dashing an SVG document asks for by rendering it through a painter whose
 * engine draws nothing. The painter reports pen and transform changes to the engine, which keeps
 * the latest of both and measures the paths and polygons that follow in device pixels. Stroke
 * lengths become counts of dash pattern repeats, added to one saturating total that is read once
 * the painter has ended.
 */
#include "DrawingCost.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace Vorlane {

namespace {

// Low enough that adding two capped values cannot overflow int64_t, and a power of two that a
// double holds exactly, so the comparisons in Add lose nothing.
constexpr int64_t kCap = int64_t(1) << 52;

// Claims every feature, so the painter hands it each call as it comes, never emulated.
class TCountingEngine : public QPaintEngine
{
public:
    TCountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    int64_t Cost() const { return FCost; }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // The engine claims to handle transforms itself, so shapes arrive in logical coordinates and
    // the drawing calls must map them with the transform kept here.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyPen)
            FPen = state.pen();
        FTransform = state.transform();
    }

    void drawPath(const QPainterPath& path) override
    {
        if (Dashed())
            AddDashes(FTransform.map(path).length());
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        if (!Dashed() || count < 2)
            return;
        double length = 0;
        QPointF last = FTransform.map(points[0]);
        for (int i = 1; i < count; ++i) {
            const QPointF next = FTransform.map(points[i]);
            length += std::hypot(next.x() - last.x(), next.y() - last.y());
            last = next;
        }
        // Modes other than a polyline are closed, so the edge back to the start counts too: (0,0),
        // (3,0), (3,4) measures 7 as a polyline and 12 closed.
        if (mode != PolylineMode) {
            const QPointF first = FTransform.map(points[0]);
            length += std::hypot(first.x() - last.x(), first.y() - last.y());
        }
        AddDashes(length);
    }

    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        QPolygonF polygon;
        polygon.reserve(count);
        for (int i = 0; i < count; ++i)
            polygon.append(QPointF(points[i]));
        drawPolygon(polygon.constData(), count, mode);
    }

    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}

private:
    // A solid pen is not cut into dashes, and one without a style or brush strokes nothing;
    // neither adds to the cost.
    bool Dashed() const
    {
        return FPen.style() != Qt::NoPen && FPen.style() != Qt::SolidLine && FPen.brush().style() != Qt::NoBrush;
    }

    void Add(double count)
    {
        // Clamped before the cast, since converting a double beyond int64_t's range is undefined.
        // An infinite or NaN count goes straight to the cap, so a broken measurement reads as too
        // costly, not as free.
        if (std::isfinite(count) && count > 0)
            FCost = std::min(kCap, FCost + int64_t(std::min(count, double(kCap))));
        else if (!std::isfinite(count))
            FCost = kCap;
    }

    // The dashes a stroke of length device pixels is cut into.
    void AddDashes(double length)
    {
        double pattern = 0;
        for (const qreal dash : FPen.dashPattern())
            pattern += std::max<qreal>(dash, 0);
        // The square root of the determinant is the mean enlargement: 2 across and 8 down give 4.
        // A cosmetic pen ignores the transform.
        const double scale = FPen.isCosmetic() ? 1 : std::sqrt(std::abs(FTransform.determinant()));
        const double width = FPen.isCosmetic() ? std::max<qreal>(FPen.widthF(), 1) : FPen.widthF() * scale;
        // A pen of no width strokes a line one pixel wide, its pattern in pixels.
        const double period = pattern * (width > 0 ? width : 1);
        if (period > 0)
            Add(std::ceil(length / period));
        else if (length > 0)
            FCost = kCap;
    }

    int64_t FCost = 0;
    QPen FPen;
    QTransform FTransform;
};

class TCountingDevice : public QPaintDevice
{
public:
    explicit TCountingDevice(const QSize& size) : FSize(size) {}

    QPaintEngine* paintEngine() const override { return &FEngine; }
    int64_t Cost() const { return FEngine.Cost(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return FSize.width();
        case PdmHeight: return FSize.height();
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return QPaintDevice::metric(metric);
        }
    }

private:
    QSize FSize;
    // Mutable because paintEngine() is const yet must hand out an engine that the painter changes.
    mutable TCountingEngine FEngine;
};

} // namespace

int64_t DashSegments(QSvgRenderer& renderer, const QSize& size)
{
    if (size.isEmpty())
        return 0;
    TCountingDevice device(size);
    QPainter painter(&device);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return device.Cost();
}

} // namespace Vorlane
