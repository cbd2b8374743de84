/*
 * Draws a graphic over two backgrounds and hands both results to an unmixing call that writes
 * picture pixels into the source buffer. CaptureGraphic picks the route: a graphic that supplies
 * an image goes through CaptureInBands, which reuses one pair of band buffers down the whole
 * height, and anything else through CaptureWhole in a single pass. A buffer that cannot be had, or
 * a band that fails, makes the result empty rather than a partly filled source.
 */
#include "SourceCapture.h"

#include "BandedDraw.h"
#include "Canvas.h"
#include "Color.h"
#include "Graphic.h"

#include "AlphaRecovery.h"

#include <QPainter>

#include <algorithm>

namespace Vorlane {

namespace {

// A band's rows: about this many bytes of capture, enough to keep the kernel threads busy.
constexpr int64_t kBandBytes = int64_t(8) << 20;

// A 32-bit image over a buffer's words, the top row first in memory.
QImage ImageOver(PixelBuffer& words, int width, int height)
{
    return QImage(reinterpret_cast<uchar*>(words.Words()), width, height, qsizetype(width) * 4, QImage::Format_RGB32);
}

// As a bitmap's canvas fills itself (TCanvas::FillRect): in bands across the kernel threads.
void FillSolid(QImage& target, TColor color)
{
    const QBrush brush(ToQColor(color));
    const QRect area = target.rect();
    BandedDraw::PaintInBands(target,
                             [&](QPainter& painter, int top) { painter.fillRect(area.translated(0, -top), brush); });
}

// The picture's rows from top on, over each background, recovered into source row by row.
bool CaptureBand(const QImage& picture, int top, PixelBuffer& red, PixelBuffer& blue, PixelBuffer& source,
                 PixelWord blendPixel)
{
    const int width = source.Width();
    const int rows = std::min<int>(red.Height(), source.Height() - top);
    QImage over[2] = {ImageOver(red, width, rows), ImageOver(blue, width, rows)};
    const TColor backgrounds[2] = {clRed, clBlue};
    for (int i = 0; i < 2; ++i) {
        FillSolid(over[i], backgrounds[i]);
        if (!picture.isNull())
            BandedDraw::PaintInBands(over[i], [&](QPainter& painter, int bandTop) {
                // Two offsets add up: top is where this band starts in the picture, bandTop where
                // the painter's strip starts in the band. With top = 2097 and bandTop = 100 the
                // picture is drawn at -2197, so its row 2197 lands on the strip's first row.
                painter.drawImage(QPoint(0, -top - bandTop), picture);
            });
    }
    return UnmixCaptureRows(over[0].constBits(), over[0].bytesPerLine(), over[1].constBits(), over[1].bytesPerLine(), 4,
                            source, top, rows, blendPixel);
}

PixelBuffer CaptureInBands(const QImage& picture, int width, int height, PixelWord blendPixel)
{
    // Width and height must be at least 1, for the division and for the clamp's range. A picture
    // 1000 wide takes 4000 bytes a row, so a band has 2097 rows; at a height of 3000 the second
    // band has the remaining 903.
    const int rows = int(std::clamp<int64_t>(kBandBytes / (int64_t(width) * 4), 1, height));
    PixelBuffer source = PixelBuffer::Allocate(width, height, false);
    if (source.IsEmpty())
        return source;
    PixelBuffer red = PixelBuffer::Allocate(width, rows, false);
    PixelBuffer blue = PixelBuffer::Allocate(width, rows, false);
    if (red.IsEmpty() || blue.IsEmpty())
        return PixelBuffer::Empty();
    for (int top = 0; top < height; top += rows)
        if (!CaptureBand(picture, top, red, blue, source, blendPixel))
            return PixelBuffer::Empty();
    return source;
}

PixelBuffer CaptureWhole(TGraphic& graphic, int width, int height, PixelWord blendPixel)
{
    PixelBuffer source = PixelBuffer::Allocate(width, height, false);
    if (source.IsEmpty())
        return source;
    PixelBuffer blue = PixelBuffer::Allocate(width, height, false);
    if (blue.IsEmpty())
        return PixelBuffer::Empty();
    // Until the unmixing below, source holds the raw capture over red and not picture pixels, so
    // it must not be handed out before that step.
    QImage over[2] = {ImageOver(source, width, height), ImageOver(blue, width, height)};
    const TColor backgrounds[2] = {clRed, clBlue};
    for (int i = 0; i < 2; ++i) {
        FillSolid(over[i], backgrounds[i]);
        DrawOnImage(over[i], graphic);
    }
    UnmixOverRedCapture(source, over[1].constBits(), over[1].bytesPerLine(), blendPixel);
    return source;
}

} // namespace

PixelBuffer CaptureGraphic(TGraphic& graphic, int width, int height, PixelWord blendPixel)
{
    QImage picture;
    if (graphic.DrawnImage(picture))
        return CaptureInBands(picture, width, height, blendPixel);
    return CaptureWhole(graphic, width, height, blendPixel);
}

} // namespace Vorlane
