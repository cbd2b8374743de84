#pragma once

#include "Canvas.h"
#include "Color.h"
#include "Graphic.h"
#include "VorlaneExport.h"

#include <QImage>

#include <cstddef>
#include <memory>

namespace Vorlane {

// A bitmap over a QImage, rows top-down in memory (row 0 is the top; walk rows by ScanLineStride()).
//
// Pixel formats:
// - pfDevice: the display's format, QImage::Format_RGB32 (ARGB32 for a loaded picture with alpha).
//   RGB32 because the surfaces the control draws on are opaque and X11/Wayland backing stores use
//   it, so drawing onto one is a plain copy, and conversion to pf32bit costs nothing.
// - pf24bit: blue, green, red bytes a pixel (QImage::Format_BGR888), rows 4-byte aligned.
// - pf32bit: blue, green, red, x bytes a pixel (QImage::Format_RGB32 memory; the x byte is ignored
//   on drawing).
// Converting between them keeps the image.
//
// With Transparent set, pixels of TransparentColor() (the bottom-left pixel's) are not drawn.
class VORLANE_EXPORT TBitmap : public TGraphic
{
public:
    enum TPixelFormat { pfDevice, pf24bit, pf32bit };

    TBitmap();
    TBitmap(const TBitmap& other);
    ~TBitmap() override;

    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    // A new size keeps the overlapping pixels and fills the rest with white; a zero side leaves no
    // pixels. Throws EOutOfResources when the memory cannot be had (the bitmap stays as it was).
    void SetWidth(int value);
    void SetHeight(int value);
    void SetSize(int width, int height);

    TCanvas* Canvas() { return FCanvas.get(); }

    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat value);

    // Row `row` counted from the top; throws EInvalidGraphicOperation outside 0 .. Height() - 1.
    // Writing through it reports no change: call Changed() when done. A kept pointer may write
    // again after that, so from the first call the bitmap's ContentStamp() is unsettled (nothing
    // drawn from it is taken as still current) until its pixels move to new memory (a new size
    // or pixel format, SetImage(), a load), and a copy of it gets pixels of its own.
    uint8_t* ScanLine(int row);
    ptrdiff_t ScanLineStride() const { return FImage.bytesPerLine(); }

    // The bottom-left pixel's colour, clNone for an empty bitmap.
    TColor TransparentColor() const;

    // The pixels for writing, lent like ScanLine(), but for the bitmap's life: the reference
    // kept reaches whatever pixels the bitmap holds later.
    QImage& Image()
    {
        FImageLent = true;
        LendPixels();
        return FImage;
    }
    const QImage& Image() const { return FImage; }
    // Takes the image as the bitmap's pixels (pfDevice), converting it to RGB32 or ARGB32.
    void SetImage(const QImage& image);

    void Draw(QPainter& painter, const QRect& dest) override;
    bool DrawnImage(QImage& image) override;
    void LoadFromFile(const QString& fileName) override;
    std::unique_ptr<TGraphic> Clone() const override;

private:
    friend class TCanvas;

    QImage::Format ImageFormat() const;
    void Resize(int width, int height);
    // The pixels for the canvas, which reports its own edits and keeps nothing: not a lending.
    QImage& CanvasImage() { return FImage; }
    // The pixels are in new memory: what ScanLine() handed out no longer reaches them.
    void PixelsMoved();

    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FPixelFormat = pfDevice;
    QImage FImage;
    bool FImageLent = false; // Image() was called
    std::unique_ptr<TCanvas> FCanvas;
};

} // namespace Vorlane
