#include "Canvas.h"

#include "AllocationFailureHook.h"
#include "BandedDraw.h"
#include "Bitmap.h"
#include "Exception.h"
#include "Graphic.h"
#include "MemoryBudget.h"
#include "PixelBuffer.h"

#include <QPaintEngine>
#include <QPainter>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <optional>

namespace Vorlane {

namespace {

Qt::PenStyle ToQtPenStyle(TPenStyle style)
{
    switch (style) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    case psSolid:
    case psInsideFrame: break;
    }
    return Qt::SolidLine;
}

Qt::BrushStyle ToQtBrushStyle(TBrushStyle style)
{
    switch (style) {
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    case bsSolid: break;
    }
    return Qt::SolidPattern;
}

QImage Opaque(QImage image)
{
    return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

// Memory for what lies beneath that cannot be had is an error: a paint that went on without
// those pixels would show the background alone, and say nothing.
[[noreturn]] void ThrowNoMemoryBeneath(const QSize& size)
{
    throw EOutOfResources(QStringLiteral("Not enough memory to read the %1 x %2 pixels beneath the control (%3 MiB)")
                              .arg(size.width())
                              .arg(size.height())
                              .arg(MebibytesRoundedUp(int64_t(size.width()) * size.height() * 4)));
}

QImage Had(QImage image, const QSize& size)
{
    if (image.isNull() && !size.isEmpty())
        ThrowNoMemoryBeneath(size);
    return image;
}

// The part of image under area as an opaque copy of its own.
QImage OpaqueCopy(const QImage& image, const QRect& area)
{
    if (AllocationFailureHookRefuses(area.width(), area.height()))
        ThrowNoMemoryBeneath(area.size());
    // Converted where it lies: the copy is this one's own, and the same size in either format.
    QImage copy = image.copy(area);
    if (copy.format() != QImage::Format_RGB32)
        copy.convertTo(QImage::Format_RGB32);
    return Had(std::move(copy), area.size());
}

// The address space this process may still map under its limit (RLIMIT_AS), or -1 without one.
int64_t AddressSpaceLeft()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return int64_t(limit.rlim_cur) - int64_t(pages) * sysconf(_SC_PAGESIZE);
}

// Qt draws a vector picture with memory of its own that it never checks (the stroker's and the
// rasterizer's buffers): where an address-space limit leaves too little, Qt crashes instead of
// failing. So the drawing is refused while less than this is left under the limit; a path more
// complex than this allows for can still need more.
constexpr int64_t kVectorDrawingAllowance = int64_t(64) << 20;

// Drawn whole, Qt may hand pieces of a vector picture to threads of its own and wait for them:
// with no thread to be had that wait would never end. Refused in either case, with what was
// missing.
void CheckVectorDrawing(const TGraphic& graphic, const QImage& target)
{
    if (int64_t(target.width()) * target.height() >= 96 && !BandedDraw::ThreadsCanStart())
        throw EOutOfResources(QStringLiteral("No thread can be started to draw a %1 x %2 vector picture")
                                  .arg(graphic.Width())
                                  .arg(graphic.Height()));
    const int64_t wanted = kVectorDrawingAllowance;
    const int64_t left = AddressSpaceLeft();
    if (left >= 0 && left < wanted)
        throw EOutOfResources(QStringLiteral("Not enough memory to draw a %1 x %2 vector picture: it wants %3 MiB, "
                                             "the address-space limit leaves %4 MiB")
                                  .arg(graphic.Width())
                                  .arg(graphic.Height())
                                  .arg(MebibytesRoundedUp(wanted))
                                  .arg(std::max<int64_t>(0, left) >> 20));
}

} // namespace

// A painter ready for one operation in canvas coordinates: a fresh one on the bitmap's image, or
// the attached one with its state saved and the client origin applied.
class TCanvas::TPainterScope
{
public:
    explicit TPainterScope(const TCanvas& canvas) : FCanvas(canvas)
    {
        if (canvas.FBitmap) {
            QImage& image = canvas.FBitmap->CanvasImage();
            if (!image.isNull()) {
                FOwn.emplace(&image);
                FPainter = &*FOwn;
            }
        } else if (canvas.FPainter) {
            FPainter = canvas.FPainter;
            FPainter->save();
            FPainter->translate(canvas.FClientRect.topLeft());
        }
    }

    ~TPainterScope()
    {
        if (FOwn) {
            FOwn->end();
            FCanvas.FBitmap->Changed();
        } else if (FPainter) {
            FPainter->restore();
        }
    }

    TPainterScope(const TPainterScope&) = delete;
    TPainterScope& operator=(const TPainterScope&) = delete;

    QPainter* operator->() const { return FPainter; }
    QPainter& operator*() const { return *FPainter; }
    explicit operator bool() const { return FPainter != nullptr; }

private:
    const TCanvas& FCanvas;
    std::optional<QPainter> FOwn;
    QPainter* FPainter = nullptr;
};

TCanvas::TCanvas() = default;

TCanvas::TCanvas(TBitmap* owner) : FBitmap(owner)
{
}

TCanvas::~TCanvas() = default;

void TCanvas::Attach(QPainter* painter, const QRect& clientRect)
{
    FPainter = painter;
    FClientRect = clientRect;
}

void TCanvas::Detach()
{
    FPainter = nullptr;
    FClientRect = QRect();
}

TRect TCanvas::ClipRect() const
{
    if (FBitmap)
        return Rect(0, 0, FBitmap->Width(), FBitmap->Height());
    if (!FPainter)
        return TRect{};
    QRect clip = FClientRect;
    if (FPainter->hasClipping())
        clip &= FPainter->clipBoundingRect().toAlignedRect();
    if (clip.isEmpty())
        return TRect{};
    return TRect::From(clip.translated(-FClientRect.topLeft()));
}

void TCanvas::FillRect(const TRect& rect)
{
    if (FBrush.Style() == bsClear || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    const QBrush brush(ToQColor(FBrush.Color()), ToQtBrushStyle(FBrush.Style()));
    // A solid fill is the same pixel by pixel, so a bitmap's goes in bands (patterns are not split:
    // their phase follows the device).
    if (FBitmap && FBrush.Style() == bsSolid) {
        QImage& image = FBitmap->CanvasImage();
        if (image.isNull())
            return;
        const QRect area = rect.ToQRect();
        BandedDraw::PaintInBands(
            image, [&](QPainter& painter, int top) { painter.fillRect(area.translated(0, -top), brush); });
        FBitmap->Changed();
        return;
    }
    TPainterScope painter(*this);
    if (!painter)
        return;
    painter->fillRect(rect.ToQRect(), brush);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    const QRect area
        = QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
    if (area.isEmpty())
        return;
    TPainterScope painter(*this);
    if (!painter)
        return;
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (FBrush.Style() != bsClear)
        painter->fillRect(area, QBrush(ToQColor(FBrush.Color()), ToQtBrushStyle(FBrush.Style())));
    if (FPen.Style() != psClear) {
        QPen pen(ToQColor(FPen.Color()));
        pen.setStyle(ToQtPenStyle(FPen.Style()));
        pen.setWidth(std::max(1, FPen.Width()));
        pen.setCosmetic(pen.width() == 1);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // An aliased one-pixel outline of QRect(x, y, w, h) covers x .. x + w, so this traces the
        // outermost pixels of the area.
        painter->drawRect(area.adjusted(0, 0, -1, -1));
    }
}

const QImage* TCanvas::PainterImage() const
{
    if (FBitmap || !FPainter || !FPainter->isActive() || !FPainter->paintEngine())
        return nullptr;
    QPaintDevice* device = FPainter->paintEngine()->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    return static_cast<const QImage*>(device);
}

double TCanvas::EvenDeviceScale() const
{
    if (!PainterImage())
        return 0;
    // Only an even enlargement (or none) keeps device pixels in rows and columns of canvas
    // pixels; a turned or mirrored painter is read one pixel a canvas pixel.
    const QTransform toDevice = FPainter->deviceTransform();
    const bool even = toDevice.type() <= QTransform::TxScale && toDevice.m11() == toDevice.m22() && toDevice.m11() > 0;
    return even ? toDevice.m11() : 0;
}

double TCanvas::DeviceRatio() const
{
    const double scale = EvenDeviceScale();
    return scale > 0 ? scale : 1;
}

TDevicePixels TCanvas::ReadDevicePixels(const QRect& rect) const
{
    TDevicePixels read;
    read.FCanvasTopLeft = rect.topLeft();
    if (EvenDeviceScale() == 0 || rect.isEmpty()) {
        read.Pixels = ReadPixels(rect);
        return read;
    }
    const QImage* image = PainterImage();
    const QTransform toDevice = FPainter->deviceTransform();
    const QRectF area = toDevice.mapRect(QRectF(rect.translated(FClientRect.topLeft())));
    // Device pixel i is beneath the part when its centre i + 0.5 lies inside; one on the left
    // or top edge lies outside and one on the right or bottom edge inside, which is how Qt
    // rounds the widget's own edges onto the device (to the nearest whole pixel, halves up).
    const int left = std::max(0, int(std::floor(area.left() + 0.5)));
    const int top = std::max(0, int(std::floor(area.top() + 0.5)));
    const int right = std::min(image->width(), int(std::floor(area.right() + 0.5)));
    const int bottom = std::min(image->height(), int(std::floor(area.bottom() + 0.5)));
    read.Ratio = toDevice.m11();
    read.Origin = area.topLeft() - QPointF(left, top);
    read.FDeviceTopLeft = QPoint(left, top);
    read.FOnDevice = true;
    if (right > left && bottom > top) {
        read.Pixels = OpaqueCopy(*image, QRect(left, top, right - left, bottom - top));
        // Set while the copy is this one's own: on a shared image it would copy the pixels again.
        read.Pixels.setDevicePixelRatio(read.Ratio);
    }
    return read;
}

void TCanvas::DrawDevicePixels(const TDevicePixels& pixels)
{
    if (pixels.Pixels.isNull())
        return;
    if (!pixels.FOnDevice) {
        TPainterScope painter(*this);
        if (!painter)
            return;
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(pixels.FCanvasTopLeft, pixels.Pixels);
        return;
    }
    if (!FPainter)
        return;
    // One image pixel a device pixel (the ratio was set as they were read): the painter scales it
    // by the ratio back to exactly that.
    const QPointF at = FPainter->deviceTransform().inverted().map(QPointF(pixels.FDeviceTopLeft));
    FPainter->save();
    FPainter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    FPainter->setCompositionMode(QPainter::CompositionMode_Source);
    FPainter->drawImage(at, pixels.Pixels);
    FPainter->restore();
}

QImage TCanvas::ReadPixels(const QRect& rect) const
{
    if (rect.isEmpty())
        return QImage();
    if (FBitmap)
        return OpaqueCopy(FBitmap->CanvasImage(), rect);

    if (const QImage* image = PainterImage()) {
        const QRect logical = rect.translated(FClientRect.topLeft());
        const QRect inDevice = FPainter->deviceTransform().mapRect(QRectF(logical)).toAlignedRect();
        QImage part = OpaqueCopy(*image, inDevice);
        if (part.size() != rect.size())
            part = Had(part.scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation), rect.size());
        return part;
    }
    if (BackgroundReader) {
        QImage part = Opaque(BackgroundReader(rect));
        if (part.size() != rect.size())
            part = part.scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        return part;
    }
    QImage black = Had(QImage(rect.size(), QImage::Format_RGB32), rect.size());
    black.fill(0xFF000000u);
    return black;
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect)
{
    if (!source || dest.Width() <= 0 || dest.Height() <= 0)
        return;
    // Read before drawing: the source may be this very canvas.
    const QImage pixels = source->ReadPixels(sourceRect.ToQRect());
    if (pixels.isNull())
        return;
    TPainterScope painter(*this);
    if (!painter)
        return;
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(dest.ToQRect(), pixels);
}

void TCanvas::Draw(int X, int Y, TGraphic* graphic)
{
    if (!graphic)
        return;
    // Not onto itself: the one painter reads what it has already drawn.
    if (FBitmap && graphic != FBitmap) {
        QImage& target = FBitmap->CanvasImage();
        if (target.isNull())
            return;
        // Changed even when the drawing fails part way: some pixels may have been drawn.
        try {
            DrawOnImage(target, *graphic, X, Y);
        } catch (...) {
            FBitmap->Changed();
            throw;
        }
        FBitmap->Changed();
        return;
    }
    if (FBitmap && !FBitmap->CanvasImage().isNull())
        CheckVectorDrawing(*graphic, FBitmap->CanvasImage());
    TPainterScope painter(*this);
    if (!painter)
        return;
    graphic->Draw(*painter, QRect(X, Y, graphic->Width(), graphic->Height()));
}

void DrawOnImage(QImage& target, TGraphic& graphic, int X, int Y)
{
    if (target.isNull())
        return;
    // An image drawn at its natural size is blended pixel by pixel, so it goes in bands.
    QImage image;
    if (graphic.DrawnImage(image)) {
        if (!image.isNull())
            BandedDraw::PaintInBands(target,
                                     [&](QPainter& painter, int top) { painter.drawImage(QPoint(X, Y - top), image); });
        return;
    }
    CheckVectorDrawing(graphic, target);
    QPainter painter(&target);
    graphic.Draw(painter, QRect(X, Y, graphic.Width(), graphic.Height()));
}

} // namespace Vorlane
