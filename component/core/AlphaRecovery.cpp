#include "AlphaRecovery.h"

#include "Parallel.h"

#include <algorithm>

namespace Vorlane {

namespace {

uint8_t Unpremultiply(unsigned premultiplied, unsigned alpha)
{
    const unsigned q = premultiplied * 255u / alpha;
    return static_cast<uint8_t>(q > 255u ? 255u : q);
}

// n / A for n < 65536 and A from 1 to 255 as (n * ceil(2^32 / A)) >> 32: the excess of
// the multiplier is below A / 2^32 per unit of n, too little to reach the next
// integer, so the quotient is exact and the three divisions of a partly covered
// pixel become multiplications.
struct Reciprocals {
    uint64_t Of[256];
    constexpr Reciprocals() : Of()
    {
        for (uint64_t a = 1; a < 256; ++a)
            Of[a] = ((uint64_t(1) << 32) + a - 1) / a;
    }
};
constexpr Reciprocals kReciprocals;

inline uint8_t UnpremultiplyFast(unsigned premultiplied, unsigned alpha)
{
    const uint64_t q = (uint64_t(premultiplied * 255u) * kReciprocals.Of[alpha]) >> 32;
    return static_cast<uint8_t>(q > 255u ? 255u : q);
}

// The recovery of one pixel, with the colour quotients taken by unpremultiply.
template <class Quotient>
inline PixelWord Unmix(uint8_t Rr, uint8_t Gr, uint8_t Br, uint8_t Rb, uint8_t Gb, uint8_t Bb, PixelWord blendPixel,
                       Quotient unpremultiply)
{
    if (Rr == Rb && Gr == Gb && Br == Bb)
        return MakePixel(Rr, Gr, Br, 255);
    if (Rr == 255 && Gr == 0 && Br == 0 && Rb == 0 && Gb == 0 && Bb == 255)
        return blendPixel;

    // Only the reds decide the opacity; green comes from the blue capture and blue
    // from the red one, the channels each background leaves alone.
    const uint8_t alpha = static_cast<uint8_t>(Rb - Rr + 255);
    if (alpha == 0)
        return blendPixel;
    return MakePixel(unpremultiply(Rb, alpha), unpremultiply(Gb, alpha), unpremultiply(Br, alpha), alpha);
}

// UnmixPixel with the quotients taken from the table.
inline PixelWord UnmixPixelFast(uint8_t Rr, uint8_t Gr, uint8_t Br, uint8_t Rb, uint8_t Gb, uint8_t Bb,
                                PixelWord blendPixel)
{
    return Unmix(Rr, Gr, Br, Rb, Gb, Bb, blendPixel, [](unsigned p, unsigned a) { return UnpremultiplyFast(p, a); });
}

} // namespace

PixelWord UnmixPixel(uint8_t Rr, uint8_t Gr, uint8_t Br, uint8_t Rb, uint8_t Gb, uint8_t Bb, PixelWord blendPixel)
{
    return Unmix(Rr, Gr, Br, Rb, Gb, Bb, blendPixel, [](unsigned p, unsigned a) { return Unpremultiply(p, a); });
}

PixelBuffer UnmixCaptures(const uint8_t* redTopRow, ptrdiff_t redStride, const uint8_t* blueTopRow,
                          ptrdiff_t blueStride, int width, int height, PixelWord blendPixel)
{
    if (!redTopRow || !blueTopRow)
        return PixelBuffer::Empty();
    // Every word is written below, so the buffer need not be cleared.
    PixelBuffer out = PixelBuffer::Allocate(width, height, false);
    if (!out.IsEmpty())
        UnmixCaptureRows(redTopRow, redStride, blueTopRow, blueStride, 3, out, 0, height, blendPixel);
    return out;
}

bool UnmixCaptureRows(const uint8_t* redTopRow, ptrdiff_t redStride, const uint8_t* blueTopRow, ptrdiff_t blueStride,
                      int bytesPerPixel, PixelBuffer& out, int top, int rows, PixelWord blendPixel)
{
    if (!redTopRow || !blueTopRow || (bytesPerPixel != 3 && bytesPerPixel != 4) || out.IsEmpty() || top < 0 || rows < 0
        || rows > out.Height() - top)
        return false;
    const int width = out.Width();
    // Rows are independent: capture row r becomes picture row top + r, where the bottom-up walk
    // of Reference::UnmixCaptures puts it, and rows split across threads.
    Detail::ParallelFor(rows, std::max(1, 65536 / width), [&](int begin, int end) {
        for (int r = begin; r < end; ++r) {
            const uint8_t* red = redTopRow + r * redStride;
            const uint8_t* blue = blueTopRow + r * blueStride;
            const RowView<PixelWord> dest = out.Row(top + r);
            for (int c = 0; c < width; ++c, red += bytesPerPixel, blue += bytesPerPixel)
                dest[c] = UnmixPixelFast(red[2], red[1], red[0], blue[2], blue[1], blue[0], blendPixel);
        }
    });
    return true;
}

void UnmixOverRedCapture(PixelBuffer& out, const uint8_t* blueTopRow, ptrdiff_t blueStride, PixelWord blendPixel)
{
    if (out.IsEmpty() || !blueTopRow)
        return;
    const int width = out.Width();
    const int height = out.Height();
    PixelWord* words = out.Words();
    Detail::ParallelFor(height, std::max(1, 65536 / width), [&](int begin, int end) {
        for (int r = begin; r < end; ++r) {
            PixelWord* row = words + size_t(r) * size_t(width);
            const uint8_t* blue = blueTopRow + r * blueStride;
            for (int c = 0; c < width; ++c, blue += 4) {
                // The word's own bytes are read before the word is written.
                const auto* red = reinterpret_cast<const uint8_t*>(row + c);
                const uint8_t Rr = red[2], Gr = red[1], Br = red[0];
                row[c] = UnmixPixelFast(Rr, Gr, Br, blue[2], blue[1], blue[0], blendPixel);
            }
        }
    });
    // Memory row r holds picture row r; a buffer keeps it at height - 1 - r.
    Detail::ParallelFor(height / 2, std::max(1, 65536 / width), [&](int begin, int end) {
        for (int r = begin; r < end; ++r) {
            PixelWord* upper = words + size_t(r) * size_t(width);
            std::swap_ranges(upper, upper + width, words + size_t(height - 1 - r) * size_t(width));
        }
    });
}

} // namespace Vorlane
