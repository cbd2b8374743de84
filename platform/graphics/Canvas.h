#pragma once

#include "Color.h"
#include "Types.h"
#include "VorlaneExport.h"

#include <QImage>
#include <QPointF>
#include <QRect>

#include <functional>

class QPainter;

namespace Vorlane {

class TBitmap;
class TGraphic;

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class VORLANE_EXPORT TPen
{
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor value) { FColor = value; }
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle value) { FStyle = value; }
    int Width() const { return FWidth; }
    void SetWidth(int value) { FWidth = value; }

private:
    TColor FColor = clBlack;
    TPenStyle FStyle = psSolid;
    int FWidth = 1;
};

class VORLANE_EXPORT TBrush
{
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor value) { FColor = value; }
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle value) { FStyle = value; }

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

// What lies beneath a part of a canvas at the device's own resolution: the device pixels whose
// centres lie inside the part, opaque (Format_RGB32), top row first. Ratio is device pixels per
// canvas pixel, Origin the part's top-left corner in Pixels' device pixels (fractional between
// two of them). Composed in place and handed back to DrawDevicePixels, they land on the very
// device pixels they were read from.
struct TDevicePixels {
    QImage Pixels;
    double Ratio = 1;
    QPointF Origin;

private:
    friend class TCanvas;
    QPoint FDeviceTopLeft;  // where Pixels lie on the device
    bool FOnDevice = false; // read from the painter's image; otherwise in canvas pixels
    QPoint FCanvasTopLeft;  // the part's top-left in canvas coordinates
};

// A drawing surface addressed in its own pixel coordinates, (0, 0) at its top-left.
//
// Two kinds:
// - A bitmap's canvas (TBitmap::Canvas()) draws into the bitmap's QImage; it is always ready.
// - A widget's canvas is created detached and attached to the painter of one paint:
//       TCanvas canvas;  canvas.Attach(&painter, rect());  ...  canvas.Detach();
//   clientRect is the client area in the painter's logical coordinates; canvas coordinate (0, 0)
//   is clientRect.topLeft(). Drawing on a detached widget canvas does nothing.
//
// Pen and brush are applied per operation; a painter's own state is saved and given back.
class VORLANE_EXPORT TCanvas : public TObject
{
public:
    TCanvas();
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    void Attach(QPainter* painter, const QRect& clientRect);
    void Detach();
    QPainter* Painter() const { return FPainter; }

    TPen* Pen() { return &FPen; }
    TBrush* Brush() { return &FBrush; }

    // The part of the surface that drawing can reach: a bitmap's whole surface, or the client area
    // within the painter's clip.
    TRect ClipRect() const;

    // Fills with the brush (bsClear: nothing); the rectangle excludes Right and Bottom.
    void FillRect(const TRect& rect);
    // Outline in the pen from (x1, y1) to (x2 - 1, y2 - 1), inside filled with the brush.
    void Rectangle(int x1, int y1, int x2, int y2);
    // Copies what source holds under sourceRect, pixel for pixel (scaled if the sizes differ),
    // opaquely into dest.
    void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);
    // The graphic at its natural size, top-left at (X, Y), with its own transparency. A TBitmap in
    // pf24bit or pf32bit is copied opaquely.
    void Draw(int X, int Y, TGraphic* graphic);

    // What lies under rect (canvas coordinates) right now, at the device's own resolution where
    // the painter's device is an image enlarged evenly (a high-density screen); otherwise as
    // ReadPixels gives it, one pixel a canvas pixel.
    TDevicePixels ReadDevicePixels(const QRect& rect) const;
    // Draws pixels read by ReadDevicePixels back onto the same place, opaquely and unblurred.
    void DrawDevicePixels(const TDevicePixels& pixels);
    // The Ratio that ReadDevicePixels reads at now: 1 for a bitmap or a painter it reads one
    // pixel a canvas pixel.
    double DeviceRatio() const;

    // What lies under rect (canvas coordinates) right now, as an opaque image of rect's size.
    // A widget canvas reads the painter's device when it is a QImage (backing store, or a grab's
    // pixmap on the raster engine), mapped through the painter's device transform; otherwise it
    // asks BackgroundReader, or gives black without one.
    QImage ReadPixels(const QRect& rect) const;

    // Fallback of ReadPixels for a widget canvas whose device is not an image. Receives the
    // rectangle in canvas coordinates; must not grab() or render() the widget being painted.
    std::function<QImage(const QRect&)> BackgroundReader;

private:
    friend class TBitmap;
    explicit TCanvas(TBitmap* owner);

    class TPainterScope;

    // The image the attached painter draws into (the backing store, or a grab's pixmap on the
    // raster engine), or null when its device is something else: the one place that reads it.
    const QImage* PainterImage() const;
    // The painter's enlargement when it is even and its device an image; 0 otherwise.
    double EvenDeviceScale() const;

    TBitmap* FBitmap = nullptr;
    QPainter* FPainter = nullptr;
    QRect FClientRect;
    TPen FPen;
    TBrush FBrush;
};

// graphic at its natural size, top-left at (X, Y), onto target as onto a bitmap's canvas: an
// image drawn at its natural size in bands across the kernel threads, a vector picture whole
// (EOutOfResources where Qt could not draw it: no thread to be had, too little address space).
void DrawOnImage(QImage& target, TGraphic& graphic, int X = 0, int Y = 0);

} // namespace Vorlane
