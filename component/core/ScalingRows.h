#pragma once

// What the scalar rows (Scaling.cpp) and the AVX2 rows (ScalingAvx2.cpp) of the scaling
// share. Both give, bit for bit, the pixels of the straightforward walk.

#include "PixelBuffer.h"
#include "TapBlend.h"

#include <cstdint>
#include <vector>

namespace Vorlane::Detail {

// A column's (or a row's) source index and fraction depend on it alone, so they are
// worked once, in the very expressions of the straightforward walk.
struct Scale {
    const PixelBuffer* Picture;
    int RW; // the source's size
    int RH;
    int DW; // the display width
    TapBlend Blend;
    std::vector<int32_t> Col; // padded to a multiple of 8 with column 0
    std::vector<float> U;
    bool AllUZero = true;
    // For the AVX2 rows only (PrepareAvx2Columns):
    std::vector<int32_t> Right; // -1 where col is the last column: TapsInsideScaled's right edge
    // Per 8 columns: whether all their taps lie within 9 source words from the first
    // column's (so two loads and a permute replace the gathers), and their offsets.
    std::vector<uint8_t> Local;
    std::vector<int32_t> Offset;
};

struct RowPlace {
    int Row;
    float V;
};

// Every column's source index and fraction for a sourceWidth-wide source shown displayWidth
// wide; Picture is left for the caller.
Scale ScaleOf(int sourceWidth, int sourceHeight, int displayWidth, TapBlend blend);
// Every row's source index and fraction.
std::vector<RowPlace> RowPlacesOf(int sourceHeight, int displayHeight);

// The straightforward pixel, for the rare values the shortcuts cannot settle.
PixelWord ExtendedPixel(const Scale& s, const RowPlace& p, int x);
// The scalar form's pixel, for the values the AVX2 shortcuts cannot settle but the scalar ones
// can (the true ties of premultiplied colour by simple ratios).
PixelWord ScalarPixel(const Scale& s, const RowPlace& p, int x);

// Writes every word of out (s.DW wide, one row a place) with s.Picture resampled at the columns
// and places given, split across the kernel threads.
void ScaleRows(Scale& s, const std::vector<RowPlace>& places, PixelBuffer& out);

#if defined(__x86_64__)

// The weights of every column for one row fraction v, worked once and shared by all
// rows with that fraction (an enlargement by a simple ratio has only a few).
struct RowWeights {
    float V = 0;
    // Every weight an exact 14-bit fixed-point number (a whole multiple of 2^-14): the
    // integer blend applies.
    bool Fixed14 = true;
    std::vector<float> W; // weight i of column x at [i * padded + x]
    // Fixed14 only: per 8 columns, 8 vectors of 16-bit weight pairs (see BlendFixed14).
    std::vector<int32_t> Pairs;
};

// The tables of a few distinct row fractions; none when there are too many.
struct WeightTables {
    std::vector<RowWeights> Tables;
    std::vector<int> TableOfRow; // -1: the row works its weights itself

    const RowWeights* Of(int y) const { return TableOfRow[y] < 0 ? nullptr : &Tables[TableOfRow[y]]; }
};

void PrepareAvx2Columns(Scale& s);
[[nodiscard]] WeightTables WeightTablesOf(const Scale& s, const std::vector<RowPlace>& places);
// One output row. Only where KernelsUseAvx2(), after PrepareAvx2Columns.
void ScaleRowAvx2(const Scale& s, const RowPlace& p, const RowWeights* table, RowView<PixelWord> dest);

#endif

} // namespace Vorlane::Detail
