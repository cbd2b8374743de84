#pragma once

// What the scalar rows (Rotation.cpp) and the AVX2 rows (RotationAvx2.cpp) of the rotation
// share. Both give, bit for bit, the pixels of the straightforward walk.

#include "PixelBuffer.h"
#include "Rotation.h"

#include <vector>

namespace Vorlane::Detail {

// The sine and cosine of the angle, as the turn holds them.
struct SineCosine {
    float Sine;
    float Cosine;
};

SineCosine SineCosineOf(double angleRadians);

// What every row needs. The products of the column offsets with the sine and cosine
// are exact in double (17 by 24 bits), so they are made once per column.
struct Turn {
    const PixelBuffer* Picture;
    int W;
    int H;
    int BoxWidth;
    float Sine; // s and c, held in float
    float Cosine;
    float HalfW;
    float HalfH;
    float HalfBoxWidth;
    float HalfBoxHeight;
    TapBlend Blend;
    std::vector<double> ColumnCosine; // (x - hRW) * c, padded to a multiple of 8 columns
    std::vector<double> ColumnSine;   // (x - hRW) * s
    double MaxColumnCosine = 0;
    double MaxColumnSine = 0;
    // Whether every coordinate sum is exact in double (and so in extended): then its
    // float is one rounding in both forms, with no slack test.
    bool ExactSums = false;
    // Set in a turn of listed columns (TurnOfColumns): its column x is box column Columns[x].
    const int* Columns = nullptr;
};

struct RowTerms {
    double RowSine, RowCosine; // (hRH - y) * s and * c, exact
    double SlackX, SlackY;     // how far the double sums may stray from the extended ones
};

RowTerms TermsOf(const Turn& t, int y);

// The turn's constants and its per-column products for a boxWidth x boxHeight box.
Turn TurnOf(const PixelBuffer& source, const SineCosine& sc, int boxWidth, int boxHeight, TapBlend blend,
            TurnCentres centres);

// The turn of the box columns listed (ascending, inside the box, kept alive by the caller):
// its column i is box column columns[i], so the row kernels turn just those, eight listed
// columns a chunk wherever they lie, each pixel as the whole turn works it.
Turn TurnOfColumns(const Turn& whole, const std::vector<int>& columns);

// Columns xBegin .. xEnd - 1 of output row y, by the scalar form.
void RotateRowScalar(const Turn& t, int y, int xBegin, int xEnd, RowView<PixelWord> dest);

// The straightforward pixel, for the rare values the shortcuts cannot settle.
PixelWord ExtendedPixel(const Turn& t, int x, int y);

// RotateBuffer by sampling every pixel, even where a turn by a multiple of a quarter would
// only move them: for the benchmark that weighs the two.
[[nodiscard]] PixelBuffer RotateBufferSampled(const PixelBuffer& source, double angleRadians, uint16_t rotatedWidth,
                                              uint16_t rotatedHeight, TapBlend blend, TurnCentres centres);

#if defined(__x86_64__)
// What an AVX2 row works out once, however many pieces of it are worked.
struct RowSetup {
    int Y;
    RowTerms Terms;
    int NearBegin, NearEnd; // the columns whose points can fall inside the picture
};

RowSetup SetUpRowAvx2(const Turn& t, int y);

// Columns xBegin .. xEnd - 1 of the output row set up. Only where KernelsUseAvx2() and
// the picture has fewer than 2^31 words (the gathers index it with 32-bit offsets).
void RotateRowAvx2(const Turn& t, const RowSetup& row, int xBegin, int xEnd, RowView<PixelWord> dest);
#endif

} // namespace Vorlane::Detail
