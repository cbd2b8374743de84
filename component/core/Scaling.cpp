/*
 * Resamples a picture bilinearly to a requested size, with the column and row arithmetic worked
 * out once, ahead of the pixels. ScaleBuffer allocates the output, has ScaleOf and RowPlacesOf
 * turn each display coordinate into a source index and a fraction, and passes both to ScaleRows.
 * That fills the rows in parallel, by the AVX2 kernel where the CPU allows it and otherwise one
 * pixel at a time. The worker threads share these tables and only read them.
 */
#include "Scaling.h"

#include "BilinearTaps.h"
#include "CpuFeatures.h"
#include "Extended.h"
#include "FastBlend.h"
#include "Parallel.h"
#include "ScalingRows.h"

#include <algorithm>
#include <new>
#include <vector>

namespace Vorlane::Detail {

namespace {

inline FourTaps TapsAt(const Scale& s, const RowPlace& p, int x)
{
    const int col = s.Col[x];
    return TapsAt(*s.Picture, col, p.Row, TapsInsideScaled(col, p.Row, s.RW, s.RH), s.Blend.Pixel);
}

void ScaleRowScalar(const Scale& s, const RowPlace& p, RowView<PixelWord> dest)
{
    for (int x = 0; x < s.DW; ++x)
        dest[x] = BlendTapsFast(TapsAt(s, p, x), s.U[x], p.V, s.Blend);
}

} // namespace

Scale ScaleOf(int sourceWidth, int sourceHeight, int displayWidth, TapBlend blend)
{
    Scale s;
    s.Picture = nullptr;
    s.RW = sourceWidth;
    s.RH = sourceHeight;
    s.DW = displayWidth;
    s.Blend = blend;
    // Narrowed to float before it divides x below; folding the two divisions into one could change
    // the low bits of U, and so the pixels.
    const float kx = static_cast<float>(static_cast<Extended>(s.DW) / s.RW);

    // The AVX2 rows load eight entries at a time, so the last chunk needs filler: 10 columns are
    // padded to 16.
    const int padded = (s.DW + 7) / 8 * 8;
    s.Col.assign(padded, 0);
    s.U.assign(padded, 0.0f);
    for (int x = 0; x < s.DW; ++x) {
        // For 4 source columns shown 8 wide, kx is 2, so x = 3 gives sx = 1.5: column 1, fraction
        // 0.5.
        const float sx = static_cast<float>(static_cast<Extended>(x) / kx);
        const int col = static_cast<int>(sx);
        s.Col[x] = col;
        s.U[x] = static_cast<float>(static_cast<Extended>(sx) - col);
        // Holds at equal widths or when 8 columns shrink to 4; a single nonzero fraction clears it
        // and rules out the AVX2 plain copy.
        s.AllUZero = s.AllUZero && s.U[x] == 0.0f;
    }
    return s;
}

std::vector<RowPlace> RowPlacesOf(int sourceHeight, int displayHeight)
{
    const int dh = displayHeight;
    const float ky = static_cast<float>(static_cast<Extended>(dh) / sourceHeight);
    std::vector<RowPlace> places(dh);
    for (int y = 0; y < dh; ++y) {
        const float sy = static_cast<float>(static_cast<Extended>(y) / ky);
        places[y].Row = static_cast<int>(sy);
        places[y].V = static_cast<float>(static_cast<Extended>(sy) - places[y].Row);
    }
    return places;
}

void ScaleRows(Scale& s, const std::vector<RowPlace>& places, PixelBuffer& out)
{
    bool useAvx2 = false;
#if defined(__x86_64__)
    useAvx2 = KernelsUseAvx2();
    WeightTables tables;
    if (useAvx2) {
        // Must run before the parallel loop: it fills the Right, Local and Offset that every AVX2
        // row reads.
        PrepareAvx2Columns(s);
        tables = WeightTablesOf(s, places);
    }
#endif
    const int dh = int(places.size());
    // Wider rows give a smaller second argument: 1920 columns give 8, and beyond 16384 the zero
    // quotient is raised to 1.
    ParallelFor(dh, std::max(1, 16384 / std::max(s.DW, 1)), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
#if defined(__x86_64__)
            if (useAvx2) {
                ScaleRowAvx2(s, places[y], tables.Of(y), out.Row(y));
                continue;
            }
#endif
            ScaleRowScalar(s, places[y], out.Row(y));
        }
    });
}

PixelWord ExtendedPixel(const Scale& s, const RowPlace& p, int x)
{
    return BlendTaps(TapsAt(s, p, x), WeightsOf(s.U[x], p.V), s.Blend);
}

PixelWord ScalarPixel(const Scale& s, const RowPlace& p, int x)
{
    return BlendTapsFast(TapsAt(s, p, x), s.U[x], p.V, s.Blend);
}

} // namespace Vorlane::Detail

namespace Vorlane {

PixelBuffer ScaleBuffer(const PixelBuffer& source, uint16_t displayWidth, uint16_t displayHeight, TapBlend blend)
{
    if (source.IsEmpty() || displayWidth == 0 || displayHeight == 0)
        return PixelBuffer::Empty();
    // Every word is written, so the buffer need not be cleared first.
    PixelBuffer out = PixelBuffer::Allocate(displayWidth, displayHeight, false);
    if (out.IsEmpty())
        return out;
    // The straightforward walk is Reference::ScaleBuffer; this gives the same bits.
    // Its small per-column tables failing to fit in memory is a failed allocation too.
    try {
        Detail::Scale s = Detail::ScaleOf(source.Width(), source.Height(), out.Width(), blend);
        // ScaleOf leaves this null, and both row forms dereference it.
        s.Picture = &source;
        Detail::ScaleRows(s, Detail::RowPlacesOf(source.Height(), out.Height()), out);
    } catch (const std::bad_alloc&) {
        return PixelBuffer::Empty();
    }
    return out;
}

} // namespace Vorlane
