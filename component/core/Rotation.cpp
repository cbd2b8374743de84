#include "Rotation.h"

#include "BilinearTaps.h"
#include "CpuFeatures.h"
#include "Extended.h"
#include "FastBlend.h"
#include "Parallel.h"
#include "QuarterTurns.h"
#include "RotationRows.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace Vorlane::Detail {

namespace {

// The smallest step a float's multiples can take: its last significant bit.
double LastBit(float f)
{
    int exponent = 0;
    std::frexp(f, &exponent);
    return std::ldexp(1.0, exponent - 24);
}

inline FourTaps TapsAt(const Turn& t, int col, int row)
{
    return TapsAt(*t.Picture, col, row, TapsInsidePicture(col, row, t.W, t.H), t.Blend.Pixel);
}

// The source rectangle (rows counted from the top) around what output tile
// [x0, x1) x [y0, y1) reads; empty when the tile lies outside the picture.
struct Footprint {
    int ColBegin = 0, ColEnd = 0, RowBegin = 0, RowEnd = 0;
};

Footprint FootprintOf(const Turn& t, int x0, int y0, int x1, int y1)
{
    Footprint f;
    if (x0 >= x1 || y0 >= y1)
        return f;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const int x : {x0, x1}) {
        for (const int y : {y0, y1}) {
            const double dx = x - static_cast<double>(t.HalfBoxWidth), dy = static_cast<double>(t.HalfBoxHeight) - y;
            const double sx = (dx * t.Cosine + dy * t.Sine) + t.HalfW, sy = (dx * t.Sine - dy * t.Cosine) + t.HalfH;
            minX = std::min(minX, sx), maxX = std::max(maxX, sx);
            minY = std::min(minY, sy), maxY = std::max(maxY, sy);
        }
    }
    f.ColBegin = static_cast<int>(std::clamp(minX - 1, 0.0, double(t.W)));
    f.ColEnd = static_cast<int>(std::clamp(maxX + 2, 0.0, double(t.W)));
    f.RowBegin = static_cast<int>(std::clamp(minY - 1, 0.0, double(t.H)));
    f.RowEnd = static_cast<int>(std::clamp(maxY + 2, 0.0, double(t.H)));
    if (f.ColBegin >= f.ColEnd || f.RowBegin >= f.RowEnd)
        f = Footprint();
    return f;
}

// Each column product is a whole multiple of half the last bit of c, each row product of
// half that of s, the halves of 1/2; sums of such multiples below 2^53 of the finest step
// are exact.
bool SumsAreExact(const Turn& t)
{
    double step = 0.5;
    if (t.Cosine != 0.0f)
        step = std::min(step, LastBit(t.Cosine) / 2);
    if (t.Sine != 0.0f)
        step = std::min(step, LastBit(t.Sine) / 2);
    const double reach = std::max((t.MaxColumnCosine + t.HalfBoxHeight * std::fabs(double(t.Sine))) + t.HalfW,
                                  (t.MaxColumnSine + t.HalfBoxHeight * std::fabs(double(t.Cosine))) + t.HalfH);
    return 2 * reach < std::ldexp(step, 53);
}

} // namespace

// The turn's constants and its per-column products for a boxWidth x boxHeight box.
Turn TurnOf(const PixelBuffer& source, const SineCosine& sc, int boxWidth, int boxHeight, TapBlend blend,
            TurnCentres centres)
{
    Turn t;
    t.Picture = &source;
    t.W = source.Width();
    t.H = source.Height();
    t.BoxWidth = boxWidth;
    t.Sine = sc.Sine;
    t.Cosine = sc.Cosine;
    t.HalfW = TurnCentre(t.W, centres);
    t.HalfH = TurnCentre(t.H, centres);
    t.HalfBoxWidth = TurnCentre(t.BoxWidth, centres);
    t.HalfBoxHeight = TurnCentre(boxHeight, centres);
    t.Blend = blend;

    const int padded = (t.BoxWidth + 7) / 8 * 8;
    t.ColumnCosine.assign(padded, 0.0);
    t.ColumnSine.assign(padded, 0.0);
    for (int x = 0; x < t.BoxWidth; ++x) {
        const double dx = static_cast<double>(x) - t.HalfBoxWidth; // exact
        t.ColumnCosine[x] = dx * t.Cosine;
        t.ColumnSine[x] = dx * t.Sine;
        t.MaxColumnCosine = std::max(t.MaxColumnCosine, std::fabs(t.ColumnCosine[x]));
        t.MaxColumnSine = std::max(t.MaxColumnSine, std::fabs(t.ColumnSine[x]));
    }
    t.ExactSums = SumsAreExact(t);
    return t;
}

Turn TurnOfColumns(const Turn& whole, const std::vector<int>& columns)
{
    Turn t = whole;
    const size_t padded = (columns.size() + 7) / 8 * 8;
    t.ColumnCosine.assign(padded, 0.0);
    t.ColumnSine.assign(padded, 0.0);
    for (size_t i = 0; i < columns.size(); ++i) {
        t.ColumnCosine[i] = whole.ColumnCosine[columns[i]];
        t.ColumnSine[i] = whole.ColumnSine[columns[i]];
    }
    // The bounds and the exactness stay the whole box's: the same slack, the same choices.
    t.Columns = columns.data();
    return t;
}

namespace {

// The source pixels a tile reads lie on a slant the hardware does not foresee; while one
// tile is worked, the next one's are fetched, a share of its rows with every output row.
class Prefetcher
{
public:
    Prefetcher(const PixelBuffer& source, const Footprint& ahead, int tileRows)
        : FSource(source),
          FAhead(ahead),
          FTileRows(tileRows)
    {
    }

    // Fetches what is due once rows of the tile are under way.
    void FetchShare(int rows)
    {
        const int rowsAhead = FAhead.RowEnd - FAhead.RowBegin;
        const int columns = FAhead.ColEnd - FAhead.ColBegin;
        const int upTo = rowsAhead * rows / FTileRows;
        for (; FPrefetched < upTo; ++FPrefetched) {
            const char* line = reinterpret_cast<const char*>(
                FSource.Row(FAhead.RowBegin + FPrefetched).Span(FAhead.ColBegin, columns));
            for (int c = 0; c < columns; c += 16)
                __builtin_prefetch(line + size_t(c) * 4);
        }
    }

private:
    const PixelBuffer& FSource;
    Footprint FAhead;
    int FTileRows;
    int FPrefetched = 0;
};

} // namespace

// The straightforward pixel, for the rare values the shortcuts cannot settle.
PixelWord ExtendedPixel(const Turn& t, int x, int y)
{
    const Extended dy = static_cast<Extended>(t.HalfBoxHeight) - y;
    const Extended dx = static_cast<Extended>(t.Columns ? t.Columns[x] : x) - t.HalfBoxWidth;
    const float sx = static_cast<float>((dx * t.Cosine + dy * t.Sine) + t.HalfW);
    const float sy = static_cast<float>((dx * t.Sine - dy * t.Cosine) + t.HalfH);
    if (!(sx > -1.0f && sy > -1.0f && sx < t.W && sy < t.H))
        return 0;
    const int col = FloorIndex(sx);
    const int row = FloorIndex(sy);
    const float u = static_cast<float>(static_cast<Extended>(sx) - col);
    const float v = static_cast<float>(static_cast<Extended>(sy) - row);
    return BlendTaps(TapsAt(t, col, row), WeightsOf(u, v), t.Blend);
}

RowTerms TermsOf(const Turn& t, int y)
{
    const double dy = static_cast<double>(t.HalfBoxHeight) - y; // exact: a half-integer
    RowTerms r;
    r.RowSine = dy * t.Sine;
    r.RowCosine = dy * t.Cosine;
    r.SlackX = kSumSlack * ((t.MaxColumnCosine + std::fabs(r.RowSine)) + t.HalfW);
    r.SlackY = kSumSlack * ((t.MaxColumnSine + std::fabs(r.RowCosine)) + t.HalfH);
    return r;
}

// sx - col is exact in float for sx >= 0; for -1 < sx < 0 the float sum sx + 1 is the
// same single rounding the extended form makes, or both give 1 where the extended sum
// itself is inexact. So the fractions need no extended step.
void RotateRowScalar(const Turn& t, int y, int xBegin, int xEnd, RowView<PixelWord> dest)
{
    const RowTerms r = TermsOf(t, y);
    for (int x = xBegin; x < xEnd; ++x) {
        const double tx = (t.ColumnCosine[x] + r.RowSine) + t.HalfW;
        const double ty = (t.ColumnSine[x] - r.RowCosine) + t.HalfH;
        float sx = static_cast<float>(tx);
        float sy = static_cast<float>(ty);
        if (!t.ExactSums
            && (!NarrowUnlessNearBoundary(tx, r.SlackX, sx) || !NarrowUnlessNearBoundary(ty, r.SlackY, sy))) {
            dest[x] = ExtendedPixel(t, x, y);
            continue;
        }
        if (!(sx > -1.0f && sy > -1.0f && sx < t.W && sy < t.H)) {
            dest[x] = 0;
            continue;
        }
        const int col = FloorIndex(sx);
        const int row = FloorIndex(sy);
        const float u = sx - static_cast<float>(col);
        const float v = sy - static_cast<float>(row);
        dest[x] = BlendTapsFast(TapsAt(t, col, row), u, v, t.Blend);
    }
}

namespace {

// Writes every word of out (its own size the turned box) with source turned by sc's angle,
// split across the kernel threads.
void RotateInto(const PixelBuffer& source, const SineCosine& sc, PixelBuffer& out, TapBlend blend, TurnCentres centres)
{
    const Turn t = TurnOf(source, sc, out.Width(), out.Height(), blend, centres);
    // Gathers index the source with 32-bit offsets; a larger source takes the scalar form.
    bool useAvx2 = false;
#if defined(__x86_64__)
    useAvx2 = KernelsUseAvx2() && source.WordCount() + source.Width() < (size_t(1) << 31);
#endif
    const int rw = out.Width();
    const int rh = out.Height();
    // Tiles of the output keep the source pixels they read close together: a whole
    // output row runs diagonally across the source and through too many pages.
    constexpr int kTileRows = 32;
    constexpr int kTileColumns = 128; // a multiple of 8
    ParallelFor((rh + kTileRows - 1) / kTileRows, 1, [&](int begin, int end) {
        for (int band = begin; band < end; ++band) {
            const int y0 = band * kTileRows;
            const int y1 = std::min(rh, y0 + kTileRows);
#if defined(__x86_64__)
            // Once per row, not once per tile.
            RowSetup rows[kTileRows];
            if (useAvx2)
                for (int y = y0; y < y1; ++y)
                    rows[y - y0] = SetUpRowAvx2(t, y);
#endif
            for (int x0 = 0; x0 < rw; x0 += kTileColumns) {
                const int x1 = std::min(rw, x0 + kTileColumns);
                Prefetcher next(source, FootprintOf(t, x1, y0, std::min(rw, x1 + kTileColumns), y1), y1 - y0);
                for (int y = y0; y < y1; ++y) {
                    next.FetchShare(y - y0 + 1);
#if defined(__x86_64__)
                    if (useAvx2) {
                        RotateRowAvx2(t, rows[y - y0], x0, x1, out.Row(y));
                        continue;
                    }
#endif
                    RotateRowScalar(t, y, x0, x1, out.Row(y));
                }
            }
        }
    });
}

// The kernel writes every word, the empty ones too, while they are in cache.
PixelBuffer Allocated(const PixelBuffer& source, uint16_t rotatedWidth, uint16_t rotatedHeight)
{
    if (source.IsEmpty() || rotatedWidth == 0 || rotatedHeight == 0)
        return PixelBuffer::Empty();
    return PixelBuffer::Allocate(rotatedWidth, rotatedHeight, false);
}

} // namespace

SineCosine SineCosineOf(double angleRadians)
{
    const Extended angle = angleRadians;
    return {static_cast<float>(Sin(angle)), static_cast<float>(Cos(angle))};
}

PixelBuffer RotateBufferSampled(const PixelBuffer& source, double angleRadians, uint16_t rotatedWidth,
                                uint16_t rotatedHeight, TapBlend blend, TurnCentres centres)
{
    PixelBuffer out = Allocated(source, rotatedWidth, rotatedHeight);
    if (out.IsEmpty())
        return out;
    // Its small per-column tables failing to fit in memory is a failed allocation too.
    try {
        RotateInto(source, SineCosineOf(angleRadians), out, blend, centres);
    } catch (const std::bad_alloc&) {
        return PixelBuffer::Empty();
    }
    return out;
}

} // namespace Vorlane::Detail

namespace Vorlane {

PixelBuffer RotateBuffer(const PixelBuffer& source, double angleRadians, uint16_t rotatedWidth, uint16_t rotatedHeight,
                         TapBlend blend, TurnCentres centres)
{
    // The straightforward walk is Reference::RotateBuffer; both forms here give its bits:
    // a turn that only moves whole pixels (QuarterTurns.h) is copied, any other sampled. The
    // copy serves both blends: each gives a tap of weight 1 back unchanged.
    const Detail::SineCosine sc = Detail::SineCosineOf(angleRadians);
    const auto moved = Detail::PermutationOf(sc.Sine, sc.Cosine, source.Width(), source.Height(), rotatedWidth,
                                             rotatedHeight, centres);
    if (!moved)
        return Detail::RotateBufferSampled(source, angleRadians, rotatedWidth, rotatedHeight, blend, centres);
    PixelBuffer out = Detail::Allocated(source, rotatedWidth, rotatedHeight);
    if (!out.IsEmpty())
        Detail::PermuteInto(source, *moved, out);
    return out;
}

} // namespace Vorlane
