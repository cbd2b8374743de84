#pragma once

// The bilinear interpolation the three resamplers share. For a point (x, y) the taps are
// the pixels at (col, row), (col + 1, row), (col, row + 1) and (col + 1, row + 1) with
// col = FloorIndex(x), row = FloorIndex(y); u = x - col and v = y - row, formed in
// extended precision and held in float. Each resampler decides by its own edge rule
// which taps read its source and which read the blend pixel.

#include "PixelWord.h"

#include <cassert>
#include <cmath>
#include <cstdint>

namespace Vorlane {

// Index of the pixel at or left of (above) x; -1 for any negative x and for NaN.
// Callers have already rejected x <= -1 and anything past the picture, so the
// truncation never leaves the int range.
inline int32_t FloorIndex(float x)
{
    if (x >= 0.0f) {
        assert(x < 2147483648.0f);
        return static_cast<int32_t>(x);
    }
    return -1;
}

struct TapWeights {
    float TopLeft;
    float TopRight;
    float BottomLeft;
    float BottomRight;
};

// Each weight is formed in extended precision from the float fractions and held in float.
inline TapWeights WeightsOf(float u, float v)
{
    const long double lu = u;
    const long double lv = v;
    TapWeights w;
    w.TopLeft = static_cast<float>((1.0L - lu) * (1.0L - lv));
    w.TopRight = static_cast<float>(lu * (1.0L - lv));
    w.BottomLeft = static_cast<float>((1.0L - lu) * lv);
    w.BottomRight = static_cast<float>(lu * lv);
    return w;
}

namespace Detail {

inline uint32_t BlendChannel(PixelWord tl, PixelWord tr, PixelWord bl, PixelWord br, int shift,
                             float w1, float w2, float w3, float w4)
{
    const long double c1 = (tl >> shift) & 0xFFu;
    const long double c2 = (tr >> shift) & 0xFFu;
    const long double c3 = (bl >> shift) & 0xFFu;
    const long double c4 = (br >> shift) & 0xFFu;
    // The order of the sums is part of the result: ((c1 w1 + c2 w2) + c3 w3) + c4 w4.
    const long double sum = ((c1 * w1 + c2 * w2) + c3 * w3) + c4 * w4;
    long rounded = std::lrint(sum); // ties to even in the default rounding mode
    // Weights from WeightsOf keep the sum within 0..255; the clamp only keeps stray
    // weights from a caller from spilling into the next channel.
    if (rounded < 0)
        rounded = 0;
    else if (rounded > 255)
        rounded = 255;
    return static_cast<uint32_t>(rounded) << shift;
}

} // namespace Detail

// The four channels, alpha included, blend alike and independently: colour is not
// weighted by alpha, so a transparent tap still gives its colour in full measure.
inline PixelWord BlendFour(PixelWord tl, PixelWord tr, PixelWord bl, PixelWord br,
                           float w1, float w2, float w3, float w4)
{
    return Detail::BlendChannel(tl, tr, bl, br, 0, w1, w2, w3, w4)
         | Detail::BlendChannel(tl, tr, bl, br, 8, w1, w2, w3, w4)
         | Detail::BlendChannel(tl, tr, bl, br, 16, w1, w2, w3, w4)
         | Detail::BlendChannel(tl, tr, bl, br, 24, w1, w2, w3, w4);
}

inline PixelWord BlendFour(PixelWord tl, PixelWord tr, PixelWord bl, PixelWord br, const TapWeights& w)
{
    return BlendFour(tl, tr, bl, br, w.TopLeft, w.TopRight, w.BottomLeft, w.BottomRight);
}

} // namespace Vorlane
