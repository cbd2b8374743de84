/*
 * Blends pixel words onto a surface of 3 or 4 bytes a pixel. Both whole-buffer forms check the
 * surface first, then pass word after word to CompositePixel, which calls Mix for partial alpha
 * only. A fourth surface byte is stepped over and keeps its value.
 */
#include "ReferenceKernels.h"

#include "Extended.h"

#include <algorithm>
#include <cmath>

namespace Vorlane::Reference {

namespace {

bool Usable(const Surface& s)
{
    return s.TopRow && s.Width > 0 && s.Height > 0 && (s.BytesPerPixel == 3 || s.BytesPerPixel == 4);
}

uint8_t Mix(uint8_t d, uint8_t s, double a)
{
    // The difference is taken in int because it may be negative: d 200, s 100 and a 0.2 give 180.
    const Extended value = d + a * static_cast<Extended>(int(s) - int(d));
    return static_cast<uint8_t>(RoundToInt(value));
}

} // namespace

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
    // The quotient is rounded to double before Mix widens it again; keeping it in extended could
    // change result bits.
    const double a = static_cast<double>(static_cast<Extended>(alpha) / Extended(255));
    bgr[0] = Mix(bgr[0], BlueOf(P), a);
    bgr[1] = Mix(bgr[1], GreenOf(P), a);
    bgr[2] = Mix(bgr[2], RedOf(P), a);
}

void ComposeMapped(const PixelBuffer& mapped, const Surface& s)
{
    if (mapped.IsEmpty() || !Usable(s) || mapped.Width() != s.Width || mapped.Height() != s.Height)
        return;
    // The words begin with the bottom row, so the surface is walked upward to match.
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
    const long long firstRow = std::max(0LL, -y);
    const long long endRow = std::min<long long>(b.Height(), s.Height - y);
    // Buffer width 10 at originX -3 on a surface 5 wide gives columns 3 up to but not including 8;
    // a buffer wholly outside gives an empty range, and nothing is drawn.
    const long long firstCol = std::max(0LL, -x);
    const long long endCol = std::min<long long>(b.Width(), s.Width - x);
    for (long long j = firstRow; j < endRow; ++j) {
        const PixelWord* words = b.RowWords(static_cast<int>(j));
        uint8_t* pixel = s.TopRow + (y + j) * s.Stride + (x + firstCol) * s.BytesPerPixel;
        for (long long i = firstCol; i < endCol; ++i, pixel += s.BytesPerPixel)
            CompositePixel(words[i], pixel);
    }
}

} // namespace Vorlane::Reference
