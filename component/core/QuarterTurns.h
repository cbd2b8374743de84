#pragma once

// Turns by a multiple of a quarter that move every pixel whole: the output is a
// permutation of the source's pixels (with 0 where the turn reaches past the source), so
// it is copied instead of sampled, with the very bits the sampling gives.
//
// Why the sampling gives those bits: with s = +-1 and |c| <= 2^-45 (or the other way
// round), and both centres' sums whole numbers, the point of output pixel (x, y) is
// (k + t, m + t') with whole k, m and |t|, |t'| < 2^-28: the near-zero sine or cosine
// times an offset below 2^16, plus two extended roundings of sums below 2^17. Held in
// float, a coordinate becomes k exactly for k != 0 (half its step there is at least
// 2^-25); near 0 it becomes t, whose fraction is t or, for t < 0, 1 - |t| rounded to
// exactly 1 with the tap one to the right or below. So one tap, the pixel (k, m), gets
// weight exactly 1 and the others at most 2^-27 each, and every channel's sum lies within
// 2^-17 of that pixel's byte and rounds to it. A coordinate k <= -1 becomes -1 or less
// and k >= the side becomes the side or more: those pixels fail the inside test and stay
// 0, as here.

#include "PixelBuffer.h"
#include "Rotation.h"

#include <optional>

namespace Vorlane::Detail {

// Output pixel (x, y) (rows from the top) shows source pixel (col, row) with
// col = Col0 + ColX x + ColY y and row = Row0 + RowX x + RowY y, each factor -1, 0 or 1,
// one of each pair 0; 0 where (col, row) lies outside the source.
struct PixelPermutation {
    int Col0, ColX, ColY;
    int Row0, RowX, RowY;
};

// The permutation that the turn with sine s and cosine c (as the turn holds them in float)
// of a w x h source into a rw x rh box is, if it is one by the reasoning above.
std::optional<PixelPermutation> PermutationOf(float s, float c, int w, int h, int rw, int rh, TurnCentres centres);

// Writes every word of out with source moved by p, split across the kernel threads.
void PermuteInto(const PixelBuffer& source, const PixelPermutation& p, PixelBuffer& out);

#if defined(__x86_64__)
// Output rows y0 .. y0 + 7 from column x0 to x1 (a multiple of 8 columns on), of a quarter
// turn, where every pixel lies inside the source: eight by eight words transposed in
// registers. Only where KernelsUseAvx2().
void TransposeBandAvx2(const PixelBuffer& source, const PixelPermutation& p, int y0, int x0, int x1, PixelBuffer& out);
#endif

} // namespace Vorlane::Detail
