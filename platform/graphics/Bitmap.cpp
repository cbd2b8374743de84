/*
 * Keeps a picture's pixels in one QImage together with the width, height and pixel format that
 * describe it, and changes them as one when the picture is resized, converted, replaced or loaded.
 * Those operations build the new image in a local first, store it, call PixelsMoved() if the
 * memory is new, and only then call Changed(). Drawing reads the stored image, going through an
 * opaque copy for pf32bit.
 */
#include "Bitmap.h"

#include "ColorConversion.h"
#include "LargePages.h"
#include "WhiteFill.h"
#include "Exception.h"
#include "ImageDecoder.h"
#include "ImageGraphic.h"

#include <QFileInfo>
#include <QPainter>

#include <cstring>

namespace Vorlane {

namespace {

// pf32bit leaves the fourth byte to whoever writes the pixels; drawing must not take it for alpha.
QImage WithOpaqueX(const QImage& image)
{
    // A deep copy, so the fourth bytes stored in the bitmap stay as their writer left them; a word
    // 0x00123456 becomes 0xFF123456 in the copy only.
    QImage copy = image.copy();
    for (int y = 0; y < copy.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(copy.scanLine(y));
        for (int x = 0; x < copy.width(); ++x)
            row[x] |= 0xFF000000u;
    }
    return copy;
}

} // namespace

TBitmap::TBitmap() : FCanvas(new TCanvas(this))
{
}

TBitmap::TBitmap(const TBitmap& other)
    : TGraphic(other),
      FWidth(other.FWidth),
      FHeight(other.FHeight),
      FPixelFormat(other.FPixelFormat),
      // Qt shares an image's pixels between copies until one is written through the image, but
      // a scan line already handed out writes them unseen: a copy of a bitmap whose pixels are
      // out gets pixels of its own, or those writes would change it too.
      FImage(other.PixelsLent() ? other.FImage.copy() : other.FImage),
      FCanvas(new TCanvas(this))
{
}

TBitmap::~TBitmap() = default;

QImage::Format TBitmap::ImageFormat() const
{
    switch (FPixelFormat) {
    case pf24bit: return QImage::Format_BGR888;
    case pf32bit: return QImage::Format_RGB32;
    case pfDevice: break;
    }
    // pfDevice follows the image held now: a loaded picture with alpha stays ARGB32 through a
    // resize, while an empty bitmap or one coming from pf24bit gets RGB32.
    return FImage.format() == QImage::Format_ARGB32 ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

// Nothing is stored until the new image is complete, so a throw leaves the old pixels and size in
// place.
void TBitmap::Resize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    QImage image;
    if (width > 0 && height > 0) {
        image = QImage(width, height, ImageFormat());
        if (image.isNull())
            throw EOutOfResources(QStringLiteral("Not enough memory for a %1 x %2 bitmap").arg(width).arg(height));
        BandedDraw::PreferLargePages(image);
        BandedDraw::FillWhite(image);
        if (!FImage.isNull() && FImage.format() == image.format()) {
            const int rows = std::min(height, FImage.height());
            // Whole pixels of the narrower width, without row padding: going from 10 to 6 columns
            // in pf24bit copies 6 * 3 = 18 bytes a row.
            const size_t bytes = size_t(std::min(width, FImage.width())) * size_t(image.depth() / 8);
            for (int y = 0; y < rows; ++y)
                std::memcpy(image.scanLine(y), FImage.constScanLine(y), bytes);
        }
    }
    FImage = std::move(image);
    FWidth = width;
    FHeight = height;
    PixelsMoved();
}

void TBitmap::PixelsMoved()
{
    // Image() hands out a reference to FImage itself, which still reaches the pixels after a new
    // image is assigned, so once it was called this no longer ends the lending.
    if (!FImageLent)
        EndLending();
}

void TBitmap::SetWidth(int value)
{
    SetSize(value, FHeight);
}

void TBitmap::SetHeight(int value)
{
    SetSize(FWidth, value);
}

void TBitmap::SetSize(int width, int height)
{
    if (width == FWidth && height == FHeight)
        return;
    Resize(width, height);
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat value)
{
    if (FPixelFormat == value)
        return;
    const TPixelFormat old = FPixelFormat;
    // Set before converting because ImageFormat() reads it; a failed conversion puts the old value
    // back.
    FPixelFormat = value;
    if (!FImage.isNull()) {
        // The capture's conversion, the costly one, goes in bands.
        QImage converted = FImage.format() == QImage::Format_RGB32 && ImageFormat() == QImage::Format_BGR888
            ? BandedDraw::Rgb32ToBgr888(FImage)
            : FImage.convertToFormat(ImageFormat());
        if (converted.isNull()) {
            FPixelFormat = old;
            throw EOutOfResources(
                QStringLiteral("Not enough memory to convert a %1 x %2 bitmap").arg(FWidth).arg(FHeight));
        }
        // A conversion to the same format keeps the very pixels, and what was lent still
        // reaches them.
        const bool moved = converted.constBits() != FImage.constBits();
        FImage = std::move(converted);
        if (moved)
            PixelsMoved();
    }
    Changed();
}

uint8_t* TBitmap::ScanLine(int row)
{
    if (FImage.isNull() || row < 0 || row >= FImage.height())
        throw EInvalidGraphicOperation(
            QStringLiteral("Scan line index %1 out of range (bitmap height %2)").arg(row).arg(FHeight));
    LendPixels();
    // The non-const scanLine() first detaches pixels shared with another QImage, so writes through
    // the pointer stay in this bitmap.
    return FImage.scanLine(row);
}

TColor TBitmap::TransparentColor() const
{
    return BottomLeftColor(FImage);
}

void TBitmap::SetImage(const QImage& image)
{
    QImage converted = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (converted.isNull() && !image.isNull())
        throw EOutOfResources(
            QStringLiteral("Not enough memory for a %1 x %2 bitmap").arg(image.width()).arg(image.height()));
    // Two null images both give a null constBits(), so a null result is counted as moved by
    // itself.
    const bool moved = converted.constBits() != FImage.constBits() || converted.isNull();
    FImage = std::move(converted);
    FWidth = FImage.width();
    FHeight = FImage.height();
    FPixelFormat = pfDevice;
    if (moved)
        PixelsMoved();
    Changed();
}

void TBitmap::Draw(QPainter& painter, const QRect& dest)
{
    if (FImage.isNull())
        return;
    DrawImageGraphic(painter, dest.topLeft(), FPixelFormat == pf32bit ? WithOpaqueX(FImage) : FImage, FTransparent);
}

bool TBitmap::DrawnImage(QImage& image)
{
    image = FImage.isNull() ? QImage()
                            : ColorKeyedImage(FPixelFormat == pf32bit ? WithOpaqueX(FImage) : FImage, FTransparent);
    // True even when empty: DrawOnImage() then skips the null image instead of going on to the
    // checks for vector pictures.
    return true;
}

void TBitmap::LoadFromFile(const QString& fileName)
{
    const QByteArray data = ReadPictureFile(fileName);
    if (!Progress(psStarting, 0, false, TRect{}))
        return; // a handler replaced this graphic
    TDecodedImage decoded = DecodeRaster(data, fileName, nullptr, QFileInfo(fileName).suffix().toLower().toLatin1());
    FImage = std::move(decoded.Image);
    FWidth = FImage.width();
    FHeight = FImage.height();
    FPixelFormat = pfDevice;
    PixelsMoved();
    SetPaletteFromLoad(decoded.Indexed);
    if (Progress(psEnding, 100, false, Rect(0, 0, FWidth, FHeight)))
        Changed();
}

std::unique_ptr<TGraphic> TBitmap::Clone() const
{
    // Through the copy constructor, so lent pixels are duplicated rather than shared.
    return std::make_unique<TBitmap>(*this);
}

} // namespace Vorlane
