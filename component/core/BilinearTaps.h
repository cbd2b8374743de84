#pragma once

// The bilinear interpolation the three resamplers share. For a point (x, y) the taps are
// the pixels at (col, row), (col + 1, row), (col, row + 1) and (col + 1, row + 1) with
// col = FloorIndex(x), row = FloorIndex(y); u = x - col and v = y - row, formed in
// extended precision and held in float. Each resampler decides by its own edge rule
// which taps read its source and which read the blend pixel; the rules are stated here,
// once, and every form of a resampler reads its taps through its rule.

#include "Extended.h"
#include "PixelBuffer.h"
#include "PixelWord.h"
#include "TapBlend.h"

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

// Which of the four taps read the picture; the others read the blend pixel.
struct TapsInside {
    bool TopLeft;
    bool TopRight;
    bool BottomLeft;
    bool BottomRight;
};

// The edge rule of rotation and of the custom mapping: a tap reads the blend pixel exactly
// when it lies outside the picture, on any of the four sides, since their points can lie
// up to a pixel left of or above the picture as well as right of or below it. col and row
// come from FloorIndex of a point already found inside (-1, W) x (-1, H), so col is -1
// exactly when the point lies left of the picture, and col + 1 is W at the last column.
inline TapsInside TapsInsidePicture(int col, int row, int width, int height)
{
    const bool left = col < 0;
    const bool top = row < 0;
    const bool right = col + 1 == width;
    const bool bottom = row + 1 == height;
    return {!(left || top), !(right || top), !(left || bottom), !(right || bottom)};
}

// The edge rule of scaling: its points are never negative, so the top-left tap always
// reads the picture and only the last column and the last row blend with the blend pixel;
// an enlarged picture fades toward transparency at its right and bottom only.
inline TapsInside TapsInsideScaled(int col, int row, int width, int height)
{
    const bool right = col + 1 == width;
    const bool bottom = row + 1 == height;
    return {true, !right, !bottom, !(right || bottom)};
}

struct FourTaps {
    PixelWord TopLeft;
    PixelWord TopRight;
    PixelWord BottomLeft;
    PixelWord BottomRight;
};

// The taps at (col, row), (col + 1, row), (col, row + 1) and (col + 1, row + 1): those the
// edge rule puts inside read the picture, the rest read blend, so the picture is never
// read out of range.
inline FourTaps TapsAt(const PixelBuffer& picture, int col, int row, TapsInside inside, PixelWord blend)
{
    return {inside.TopLeft ? PixelAt(picture, col, row) : blend,
            inside.TopRight ? PixelAt(picture, col + 1, row) : blend,
            inside.BottomLeft ? PixelAt(picture, col, row + 1) : blend,
            inside.BottomRight ? PixelAt(picture, col + 1, row + 1) : blend};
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
    const Extended lu = u;
    const Extended lv = v;
    TapWeights w;
    w.TopLeft = static_cast<float>((Extended(1) - lu) * (Extended(1) - lv));
    w.TopRight = static_cast<float>(lu * (Extended(1) - lv));
    w.BottomLeft = static_cast<float>((Extended(1) - lu) * lv);
    w.BottomRight = static_cast<float>(lu * lv);
    return w;
}

namespace Detail {

// Weights from WeightsOf keep a channel within 0..255; the clamp only keeps stray weights
// from a caller from spilling into the next channel.
inline uint32_t RoundChannel(Extended value, int shift)
{
    long rounded = RoundToInt(value); // ties to even in the default rounding mode
    if (rounded < 0)
        rounded = 0;
    else if (rounded > 255)
        rounded = 255;
    return static_cast<uint32_t>(rounded) << shift;
}

// ((x1 w1 + x2 w2) + x3 w3) + x4 w4: the order of the sums is part of the result.
inline Extended WeightedSum(Extended x1, Extended x2, Extended x3, Extended x4, float w1, float w2, float w3, float w4)
{
    return ((x1 * w1 + x2 * w2) + x3 * w3) + x4 * w4;
}

inline uint32_t BlendChannel(PixelWord tl, PixelWord tr, PixelWord bl, PixelWord br, int shift, float w1, float w2,
                             float w3, float w4)
{
    auto c = [shift](PixelWord p) { return Extended((p >> shift) & 0xFFu); };
    return RoundChannel(WeightedSum(c(tl), c(tr), c(bl), c(br), w1, w2, w3, w4), shift);
}

// The unrounded alpha of a blend: BlendFour's alpha channel before it is rounded.
inline Extended AlphaSum(PixelWord tl, PixelWord tr, PixelWord bl, PixelWord br, float w1, float w2, float w3, float w4)
{
    return WeightedSum(tl >> 24, tr >> 24, bl >> 24, br >> 24, w1, w2, w3, w4);
}

// A colour channel weighted by alpha: the taps' alpha times colour, whole numbers below
// 2^16 and so exact, summed as the channels are, over the sum of the alphas.
inline uint32_t PremultipliedChannel(PixelWord tl, PixelWord tr, PixelWord bl, PixelWord br, int shift, float w1,
                                     float w2, float w3, float w4, Extended alphaSum)
{
    auto p = [shift](PixelWord x) { return Extended(((x >> shift) & 0xFFu) * (x >> 24)); };
    return RoundChannel(WeightedSum(p(tl), p(tr), p(bl), p(br), w1, w2, w3, w4) / alphaSum, shift);
}

} // namespace Detail

// The four channels, alpha included, blend alike and independently: colour is not
// weighted by alpha, so a transparent tap still gives its colour in full measure.
inline PixelWord BlendFour(PixelWord tl, PixelWord tr, PixelWord bl, PixelWord br, float w1, float w2, float w3,
                           float w4)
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

inline PixelWord BlendFour(const FourTaps& taps, const TapWeights& w)
{
    return BlendFour(taps.TopLeft, taps.TopRight, taps.BottomLeft, taps.BottomRight, w);
}

// The premultiplied blend, for a rim that fades to transparent with no colour of its own:
//  - alpha is BlendFour's alpha channel, rounded from A = ((a1 w1 + a2 w2) + a3 w3) + a4 w4;
//  - each colour channel is the taps' colours weighted by their alphas: with p = a c exactly,
//    P = ((p1 w1 + p2 w2) + p3 w3) + p4 w4, the channel is P / A rounded to nearest, ties to
//    even, clamped to 0..255; a transparent tap (the blend pixel 0 included) adds nothing;
//  - where alpha comes out 0 the pixel shows nothing, and its colour channels are BlendFour's:
//    so a tap given weight 1 comes back unchanged, and so does one given 1 beside others a
//    hair above 0, as the copies of quarter turns take it (QuarterTurns.h). Testing A == 0
//    instead would give such a transparent tap its neighbour's colour.
inline PixelWord BlendFourPremultiplied(PixelWord tl, PixelWord tr, PixelWord bl, PixelWord br, float w1, float w2,
                                        float w3, float w4)
{
    const Extended alphaSum = Detail::AlphaSum(tl, tr, bl, br, w1, w2, w3, w4);
    const uint32_t alpha = Detail::RoundChannel(alphaSum, 24);
    if (alpha == 0)
        return BlendFour(tl, tr, bl, br, w1, w2, w3, w4);
    return Detail::PremultipliedChannel(tl, tr, bl, br, 0, w1, w2, w3, w4, alphaSum)
        | Detail::PremultipliedChannel(tl, tr, bl, br, 8, w1, w2, w3, w4, alphaSum)
        | Detail::PremultipliedChannel(tl, tr, bl, br, 16, w1, w2, w3, w4, alphaSum) | alpha;
}

inline PixelWord BlendFourPremultiplied(PixelWord tl, PixelWord tr, PixelWord bl, PixelWord br, const TapWeights& w)
{
    return BlendFourPremultiplied(tl, tr, bl, br, w.TopLeft, w.TopRight, w.BottomLeft, w.BottomRight);
}

inline PixelWord BlendFourPremultiplied(const FourTaps& taps, const TapWeights& w)
{
    return BlendFourPremultiplied(taps.TopLeft, taps.TopRight, taps.BottomLeft, taps.BottomRight, w);
}

// The blend the form asks for.
inline PixelWord BlendTaps(const FourTaps& taps, const TapWeights& w, const TapBlend& blend)
{
    return blend.Premultiplied ? BlendFourPremultiplied(taps, w) : BlendFour(taps, w);
}

} // namespace Vorlane
