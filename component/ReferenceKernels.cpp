/*
 * Plain one-pixel-at-a-time forms of rotating, scaling, compositing and unmixing, with each
 * rounding to float or byte spelled out. Rotating and scaling work backwards: each output pixel is
 * turned into a source point, whose four surrounding taps are blended by the point's fractions.
 * Picture words lie bottom row first, so counting y down while the word pointer rises follows
 * memory order. Surfaces and captures are instead addressed from their top row by stride.
 */
#include "ReferenceKernels.h"

#include "AlphaRecovery.h"
#include "BilinearTaps.h"

#include <algorithm>
#include <cmath>

namespace Vorlane::Reference {

PixelBuffer RotateBuffer(const PixelBuffer& source, double angleRadians,
                         uint16_t rotatedWidth, uint16_t rotatedHeight, PixelWord blendPixel)
{
    if (source.IsEmpty() || rotatedWidth == 0 || rotatedHeight == 0)
        return PixelBuffer::Empty();
    // Must be cleared: pixels whose point falls outside the picture are skipped below and have to
    // stay 0.
    PixelBuffer out = PixelBuffer::Allocate(rotatedWidth, rotatedHeight, true);
    if (out.IsEmpty())
        return out;

    const int w = source.Width();
    const int h = source.Height();
    // The sine and cosine are taken in long double, then held in float. The fast rotation narrows
    // them the same way, and its results match bit for bit only while both do.
    const long double angle = angleRadians;
    const float s = static_cast<float>(std::sin(angle));
    const float c = static_cast<float>(std::cos(angle));
    const float hW = w / 2.0f;
    const float hH = h / 2.0f;
    const float hRW = rotatedWidth / 2.0f;
    const float hRH = rotatedHeight / 2.0f;

    // Bottom row first, so the words come out in memory order.
    PixelWord* dest = out.Words();
    for (int y = rotatedHeight - 1; y >= 0; --y) {
        const long double dy = static_cast<long double>(hRH) - y;
        for (int x = 0; x < rotatedWidth; ++x, ++dest) {
            // Worked out afresh for every pixel, never stepped along the row: the
            // float roundings would drift.
            const long double dx = static_cast<long double>(x) - hRW;
            // Turns the offset from the output's centre into a source point. With a 2 by 2 picture
            // and output at angle 0, x = 0 and y = 0 give dx = -1 and dy = 1, so sx = 0 and sy =
            // 0.
            const float sx = static_cast<float>((dx * c + dy * s) + hW);
            const float sy = static_cast<float>((dx * s - dy * c) + hH);
            // A point less than one pixel outside the left or top edge still counts, as some of
            // its taps can lie in the picture. The negated form also skips NaN, which a non-finite
            // angle produces.
            if (!(sx > -1.0f && sy > -1.0f && sx < w && sy < h))
                continue;

            const int col = FloorIndex(sx);
            const int row = FloorIndex(sy);
            const FourTaps taps = TapsAt(source, col, row, TapsInsidePicture(col, row, w, h), blendPixel);

            // The fraction is measured from the floored column: sx = -0.25 has col = -1 and u =
            // 0.75.
            const float u = static_cast<float>(static_cast<long double>(sx) - col);
            const float v = static_cast<float>(static_cast<long double>(sy) - row);
            *dest = BlendFour(taps, WeightsOf(u, v));
        }
    }
    return out;
}

PixelBuffer ScaleBuffer(const PixelBuffer& source, uint16_t displayWidth, uint16_t displayHeight,
                        PixelWord blendPixel)
{
    if (source.IsEmpty() || displayWidth == 0 || displayHeight == 0)
        return PixelBuffer::Empty();
    PixelBuffer out = PixelBuffer::Allocate(displayWidth, displayHeight, true);
    if (out.IsEmpty())
        return out;

    const int rw = source.Width();
    const int rh = source.Height();
    // Output pixels per source pixel. From 4 columns to 8, kx is 2, so x = 7 gives sx = 3.5:
    // column 3, the last one, with u = 0.5.
    const float kx = static_cast<float>(static_cast<long double>(displayWidth) / rw);
    const float ky = static_cast<float>(static_cast<long double>(displayHeight) / rh);

    PixelWord* dest = out.Words();
    for (int y = displayHeight - 1; y >= 0; --y) {
        // x <= DW - 1 keeps sx below RW - RW/DW, a gap far wider than the float
        // roundings of kx and sx, so col never passes the last column (rows alike).
        const float sy = static_cast<float>(static_cast<long double>(y) / ky);
        // sy is never negative here, so truncation equals the floor.
        const int row = static_cast<int>(sy);
        const float v = static_cast<float>(static_cast<long double>(sy) - row);
        for (int x = 0; x < displayWidth; ++x, ++dest) {
            const float sx = static_cast<float>(static_cast<long double>(x) / kx);
            const int col = static_cast<int>(sx);
            const FourTaps taps = TapsAt(source, col, row, TapsInsideScaled(col, row, rw, rh), blendPixel);

            const float u = static_cast<float>(static_cast<long double>(sx) - col);
            *dest = BlendFour(taps, WeightsOf(u, v));
        }
    }
    return out;
}

namespace {

bool Usable(const Surface& s)
{
    return s.TopRow && s.Width > 0 && s.Height > 0 && (s.BytesPerPixel == 3 || s.BytesPerPixel == 4);
}

// Moves d towards s by the share a. With d = 100, s = 200 and alpha 128, a is about 0.502 and the
// value 150.2 rounds to 150. As a lies in 0 to 1, the value stays between d and s and fits a byte.
uint8_t Mix(uint8_t d, uint8_t s, double a)
{
    const long double value = d + a * static_cast<long double>(int(s) - int(d));
    return static_cast<uint8_t>(std::lrint(value));
}

} // namespace

// Blends one word, its colours not premultiplied, over a pixel stored blue, green, red. Only three
// bytes are written, so the fourth byte of a 4-byte pixel keeps its value.
void CompositePixel(PixelWord P, uint8_t* bgr)
{
    const uint8_t alpha = AlphaOf(P);
    if (alpha == 0)
        return;
    if (alpha == 255) {
        bgr[0] = BlueOf(P);
        bgr[1] = GreenOf(P);
        bgr[2] = RedOf(P);
        return;
    }
    const double a = static_cast<double>(static_cast<long double>(alpha) / 255.0L);
    bgr[0] = Mix(bgr[0], BlueOf(P), a);
    bgr[1] = Mix(bgr[1], GreenOf(P), a);
    bgr[2] = Mix(bgr[2], RedOf(P), a);
}

void ComposeMapped(const PixelBuffer& mapped, const Surface& s)
{
    // The sizes must match exactly, because the word pointer below runs on from row to row with no
    // clipping.
    if (mapped.IsEmpty() || !Usable(s) || mapped.Width() != s.Width || mapped.Height() != s.Height)
        return;
    const PixelWord* word = mapped.Words();
    for (int y = s.Height - 1; y >= 0; --y) {
        uint8_t* pixel = s.TopRow + y * s.Stride;
        for (int x = 0; x < s.Width; ++x, ++word, pixel += s.BytesPerPixel)
            CompositePixel(*word, pixel);
    }
}

void ComposeAt(const PixelBuffer& b, int originX, int originY, const Surface& s)
{
    if (b.IsEmpty() || !Usable(s))
        return;
    // Buffer rows j and columns i that land inside the surface: 0 <= origin + j < size
    // and j < the buffer's size. Worked in 64 bits so no origin can overflow.
    const long long x = originX;
    const long long y = originY;
    // With originX = -3, a buffer 10 wide and a surface 5 wide, columns 3 to 7 land on surface
    // columns 0 to 4. Where nothing overlaps, the end does not exceed the start and no pixel is
    // touched.
    const long long firstRow = std::max(0LL, -y);
    const long long endRow = std::min<long long>(b.Height(), s.Height - y);
    const long long firstCol = std::max(0LL, -x);
    const long long endCol = std::min<long long>(b.Width(), s.Width - x);
    for (long long j = firstRow; j < endRow; ++j) {
        const PixelWord* words = b.RowWords(static_cast<int>(j));
        uint8_t* pixel = s.TopRow + (y + j) * s.Stride + (x + firstCol) * s.BytesPerPixel;
        for (long long i = firstCol; i < endCol; ++i, pixel += s.BytesPerPixel)
            CompositePixel(words[i], pixel);
    }
}

// Recovers each word from two captures of the same size, both with 3 bytes per pixel. The strides
// are separate, so the captures may be padded differently. Allocate turns down sizes that are not
// positive, before any row is read.
PixelBuffer UnmixCaptures(const uint8_t* redTopRow, ptrdiff_t redStride,
                          const uint8_t* blueTopRow, ptrdiff_t blueStride,
                          int width, int height, PixelWord blendPixel)
{
    if (!redTopRow || !blueTopRow)
        return PixelBuffer::Empty();
    // Every word is written below, so the buffer need not be cleared.
    PixelBuffer out = PixelBuffer::Allocate(width, height, false);
    if (out.IsEmpty())
        return out;

    PixelWord* dest = out.Words();
    for (int r = height - 1; r >= 0; --r) {
        const uint8_t* red = redTopRow + r * redStride;
        const uint8_t* blue = blueTopRow + r * blueStride;
        // Capture bytes run blue, green, red, and are handed over as red, green, blue.
        for (int c = 0; c < width; ++c, red += 3, blue += 3, ++dest)
            *dest = UnmixPixel(red[2], red[1], red[0], blue[2], blue[1], blue[0], blendPixel);
    }
    return out;
}

} // namespace Vorlane::Reference
