#include "QuarterTurns.h"

#include "CpuFeatures.h"
#include "Parallel.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace Vorlane::Detail {

namespace {

// The near-zero one of sine and cosine, small enough for the reasoning in the header.
constexpr float kNearZero = 0x1p-45f;

// a + b of two centres (whole or half-integers), if it is a whole number.
std::optional<int> WholeSum(double a, double b)
{
    const double sum = a + b; // exact
    if (sum != std::floor(sum))
        return std::nullopt;
    return static_cast<int>(sum);
}

// The x in [0, count) where first + step x lies in [0, size), step +-1: [begin, end).
void InsideRange(int first, int step, int size, int count, int& begin, int& end)
{
    // first + step x in [0, size): for step 1, x in [-first, size - first); for -1,
    // x in (first - size, first].
    const long long low = step > 0 ? -static_cast<long long>(first) : static_cast<long long>(first) - size + 1;
    const long long high = step > 0 ? static_cast<long long>(size) - first : static_cast<long long>(first) + 1;
    begin = static_cast<int>(std::clamp<long long>(low, 0, count));
    end = static_cast<int>(std::clamp<long long>(high, begin, count));
}

// A half turn or none: each output row is a source row, forward or reversed, shifted.
void MoveRow(const PixelBuffer& source, const PixelPermutation& p, int y, PixelBuffer& out)
{
    const int rw = out.Width();
    PixelWord* dest = out.RowWords(y);
    const int row = p.Row0 + p.RowY * y;
    int begin = 0, end = 0;
    if (row >= 0 && row < source.Height())
        InsideRange(p.Col0, p.ColX, source.Width(), rw, begin, end);
    std::fill(dest, dest + begin, PixelWord(0));
    std::fill(dest + end, dest + rw, PixelWord(0));
    if (begin >= end)
        return;
    const int count = end - begin;
    const int firstCol = p.ColX > 0 ? p.Col0 + begin : p.Col0 - (end - 1);
    const PixelWord* from = source.Row(row).Span(firstCol, count);
    if (p.ColX > 0) {
        std::memcpy(dest + begin, from, sizeof(PixelWord) * size_t(count));
        return;
    }
    std::reverse_copy(from, from + count, dest + begin);
}

// A quarter turn: each output row reads one source column, along the source rows. The
// rows go in bands of eight (the AVX2 form transposes eight by eight words), and the
// bands of a tile step along the columns together, so the source rows and the pages
// they lie on serve every band of the tile while they are at hand.
constexpr int kBandRows = 8;
constexpr int kTileBands = 8;
constexpr int kTileColumns = 64;

struct Band {
    int Y0;
    PixelWord* Dest[kBandRows];
    int Cols[kBandRows];
    int Inside[kBandRows]; // the rows of the band whose column lies in the source
    int Count = 0;
    bool Whole = false; // eight rows, all inside
};

// Output rows y0 .. y1 - 1, with their words outside the source (columns outside
// [begin, end), or the whole row) cleared.
Band SetUpBand(const PixelBuffer& source, const PixelPermutation& p, int y0, int y1, int begin, int end,
               PixelBuffer& out)
{
    const int rw = out.Width();
    Band band;
    band.Y0 = y0;
    for (int y = y0; y < y1; ++y) {
        const int k = y - y0;
        band.Dest[k] = out.RowWords(y);
        band.Cols[k] = p.Col0 + p.ColY * y;
        const bool inside = band.Cols[k] >= 0 && band.Cols[k] < source.Width();
        if (inside)
            band.Inside[band.Count++] = k;
        std::fill(band.Dest[k], band.Dest[k] + (inside ? begin : rw), PixelWord(0));
        if (inside)
            std::fill(band.Dest[k] + end, band.Dest[k] + rw, PixelWord(0));
    }
    band.Whole = band.Count == kBandRows;
    return band;
}

// Columns x .. xEnd - 1 of a band, all inside the source's rows.
void TransposePiece(const PixelBuffer& source, const PixelPermutation& p, const Band& band, int x, int xEnd,
                    bool useAvx2, PixelBuffer& out)
{
#if defined(__x86_64__)
    if (useAvx2 && band.Whole) {
        const int blocks = (xEnd - x) / 8 * 8;
        TransposeBandAvx2(source, p, band.Y0, x, x + blocks, out);
        x += blocks;
    }
#endif
    (void)useAvx2;
    (void)out;
    if (x >= xEnd || band.Count == 0)
        return;
    assert(p.Row0 + p.RowX * (xEnd - 1) >= 0 && p.Row0 + p.RowX * (xEnd - 1) < source.Height());
    const ptrdiff_t step = source.RowStep() * p.RowX;
    const PixelWord* line = source.RowWords(p.Row0 + p.RowX * x);
    for (; x < xEnd; ++x, line += step)
        for (int i = 0; i < band.Count; ++i) {
            const int k = band.Inside[i];
            band.Dest[k][x] = line[band.Cols[k]];
        }
}

// Output rows y0 .. y1 - 1 of a quarter turn.
void TransposeTile(const PixelBuffer& source, const PixelPermutation& p, int y0, int y1, bool useAvx2, PixelBuffer& out)
{
    int begin = 0, end = 0;
    InsideRange(p.Row0, p.RowX, source.Height(), out.Width(), begin, end);
    Band bands[kTileBands];
    int count = 0;
    for (int y = y0; y < y1; y += kBandRows)
        bands[count++] = SetUpBand(source, p, y, std::min(y1, y + kBandRows), begin, end, out);
    for (int x = begin; x < end; x += kTileColumns)
        for (int i = 0; i < count; ++i)
            TransposePiece(source, p, bands[i], x, std::min(end, x + kTileColumns), useAvx2, out);
}

} // namespace

std::optional<PixelPermutation> PermutationOf(float s, float c, int w, int h, int rw, int rh, TurnCentres centres)
{
    const double hW = TurnCentre(w, centres), hH = TurnCentre(h, centres);
    const double hRW = TurnCentre(rw, centres), hRH = TurnCentre(rh, centres);
    if (std::fabs(s) == 1.0f && std::fabs(c) <= kNearZero) {
        // sx = s (hRH - y) + hW and sy = s (x - hRW) + hH.
        const int sign = s > 0 ? 1 : -1;
        const auto col0 = WholeSum(sign * hRH, hW);
        const auto row0 = WholeSum(hH, -sign * hRW);
        if (!col0 || !row0)
            return std::nullopt;
        return PixelPermutation{*col0, 0, -sign, *row0, sign, 0};
    }
    if (std::fabs(c) == 1.0f && std::fabs(s) <= kNearZero) {
        // sx = c (x - hRW) + hW and sy = c (y - hRH) + hH.
        const int sign = c > 0 ? 1 : -1;
        const auto col0 = WholeSum(hW, -sign * hRW);
        const auto row0 = WholeSum(hH, -sign * hRH);
        if (!col0 || !row0)
            return std::nullopt;
        return PixelPermutation{*col0, sign, 0, *row0, 0, sign};
    }
    return std::nullopt;
}

void PermuteInto(const PixelBuffer& source, const PixelPermutation& p, PixelBuffer& out)
{
    const int rh = out.Height();
    if (p.ColY == 0) {
        ParallelFor(rh, std::max(1, 65536 / out.Width()), [&](int begin, int end) {
            for (int y = begin; y < end; ++y)
                MoveRow(source, p, y, out);
        });
        return;
    }
    bool useAvx2 = false;
#if defined(__x86_64__)
    useAvx2 = KernelsUseAvx2();
#endif
    constexpr int kTileRows = kBandRows * kTileBands;
    const int tiles = (rh + kTileRows - 1) / kTileRows;
    ParallelFor(tiles, 1, [&](int begin, int end) {
        for (int tile = begin; tile < end; ++tile) {
            const int y0 = tile * kTileRows;
            TransposeTile(source, p, y0, std::min(rh, y0 + kTileRows), useAvx2, out);
        }
    });
}

} // namespace Vorlane::Detail
