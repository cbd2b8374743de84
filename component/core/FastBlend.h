#pragma once

// Shortcuts the fast kernels share, each giving the same bits as the extended form it
// replaces or saying that it cannot be sure, in which case the caller falls back to the
// extended form for that one value.
//
// The idea throughout: a value worked in double lies within a known tiny distance of
// the extended value. Rounding is monotone, so if the double value moved down and up by
// more than that distance rounds to the same result both ways, the extended value
// rounds to it too. Only values a hair from a rounding boundary are left over.

#include "BilinearTaps.h"

#include <algorithm>
#include <cmath>

namespace Vorlane::Detail {

// Moves in coordinate sums: a few units of 2^-53 of their terms apart from the extended
// sums, so 2^-50 of the terms' sizes is room enough.
inline constexpr double kSumSlack = 0x1p-50;
// Weight products: at most three roundings in double, against under 2^-51 relative.
inline constexpr double kProductDown = 1.0 - 0x1p-48;
inline constexpr double kProductUp = 1.0 + 0x1p-48;
// Channel sums formed in float lie within 2^-13.9 of the extended sum (four products
// and three sums of values up to 255); a float sum this far from a half rounds alike.
inline constexpr float kTieRoom = 0.5f - 0x1p-12f;

// value rounded to float, unless value lies within slack of a rounding boundary (value
// +- slack round apart): then false, and the caller works the extended form instead.
inline bool NarrowUnlessNearBoundary(double value, double slack, float& out)
{
    const float low = static_cast<float>(value - slack);
    const float high = static_cast<float>(value + slack);
    out = low;
    return low == high;
}

// A fraction that is a whole multiple of 2^-26 (every fraction of a point at least 1/8
// from zero) makes each weight product exact in double, as it is in extended: one
// rounding to float in both, even when the product sits right on a float midpoint,
// which short fractions make common.
inline bool FineFraction(float x)
{
    const float scaled = x * 0x1p26f;
    return scaled == std::trunc(scaled);
}

// WeightsOf(u, v), or false when a weight cannot be settled in double.
inline bool WeightsSure(float u, float v, TapWeights& w)
{
    const double du = u;
    const double dv = v;
    const double a = 1.0 - du;
    const double b = 1.0 - dv;
    const double p[4] = {a * b, du * b, a * dv, du * dv};
    float f[4];
    const bool exact = FineFraction(u) && FineFraction(v);
    for (int i = 0; i < 4; ++i) {
        f[i] = static_cast<float>(p[i]);
        if (!exact && static_cast<float>(p[i] * kProductDown) != static_cast<float>(p[i] * kProductUp))
            return false;
    }
    w = {f[0], f[1], f[2], f[3]};
    return true;
}

// With every weight 0 or at least 2^-21 the four products and their sums are whole
// multiples of 2^-44 below 2^8: exact in double, as in extended, so a tie is a true tie.
inline bool CoarseWeight(float w)
{
    return w == 0.0f || w >= 0x1p-21f;
}

inline bool CoarseWeights(const TapWeights& w)
{
    return CoarseWeight(w.TopLeft) && CoarseWeight(w.TopRight) && CoarseWeight(w.BottomLeft)
        && CoarseWeight(w.BottomRight);
}

// Premultiplied colour worked in double: the products a c w are exact there, and with every
// term non-negative the two sums and the quotient lie within 7 units of 2^-53 of the exact
// value, under 2^-41.8 for a channel of at most 255; a quotient this far from a half rounds
// alike.
inline constexpr double kPremultipliedTieRoom = 0.5 - 0x1p-40;

// Weights that are whole multiples of 2^-16 make every float product and sum exact.
inline bool FloatExact(const TapWeights& w)
{
    auto fine = [](float x) {
        const float s = x * 0x1p16f;
        return s == std::trunc(s);
    };
    return fine(w.TopLeft) && fine(w.TopRight) && fine(w.BottomLeft) && fine(w.BottomRight);
}

inline uint32_t BlendChannelFast(PixelWord tl, PixelWord tr, PixelWord bl, PixelWord br, int shift, const TapWeights& w)
{
    const float c1 = static_cast<float>((tl >> shift) & 0xFFu);
    const float c2 = static_cast<float>((tr >> shift) & 0xFFu);
    const float c3 = static_cast<float>((bl >> shift) & 0xFFu);
    const float c4 = static_cast<float>((br >> shift) & 0xFFu);
    const float sum = ((c1 * w.TopLeft + c2 * w.TopRight) + c3 * w.BottomLeft) + c4 * w.BottomRight;
    const float rounded = std::nearbyint(sum);
    if (!(std::fabs(sum - rounded) <= kTieRoom) && !FloatExact(w)) {
        if (!CoarseWeights(w))
            return BlendChannel(tl, tr, bl, br, shift, w.TopLeft, w.TopRight, w.BottomLeft, w.BottomRight);
        const double exact = ((double(c1) * w.TopLeft + double(c2) * w.TopRight) + double(c3) * w.BottomLeft)
            + double(c4) * w.BottomRight;
        return static_cast<uint32_t>(std::nearbyint(exact)) << shift;
    }
    const float clamped = rounded < 0.0f ? 0.0f : rounded > 255.0f ? 255.0f : rounded;
    return static_cast<uint32_t>(clamped) << shift;
}

// A premultiplied colour channel (PremultipliedChannel) over alphaSum, the double sum of the
// alphas, or false when it cannot be settled in double. Weights that are whole multiples of
// 2^-16 make both sums exact in double, as in extended, and then the quotient m / n of two
// multiples of 2^-16 (n below 2^24) is a true half or lies more than 2^-25 from one: either way
// it rounds as the extended form's does.
inline bool PremultipliedChannelSure(PixelWord tl, PixelWord tr, PixelWord bl, PixelWord br, int shift,
                                     const TapWeights& w, double alphaSum, bool exact, uint32_t& channel)
{
    auto p = [shift](PixelWord x) { return static_cast<double>(((x >> shift) & 0xFFu) * (x >> 24)); };
    const double sum = ((p(tl) * w.TopLeft + p(tr) * w.TopRight) + p(bl) * w.BottomLeft) + p(br) * w.BottomRight;
    const double quotient = sum / alphaSum;
    const double rounded = std::nearbyint(quotient);
    if (!(std::fabs(quotient - rounded) <= kPremultipliedTieRoom) && !exact)
        return false;
    channel = static_cast<uint32_t>(std::clamp(rounded, 0.0, 255.0)) << shift;
    return true;
}

// BlendFourPremultiplied with the weights of (u, v), bit for bit.
inline PixelWord BlendFourPremultipliedFast(PixelWord tl, PixelWord tr, PixelWord bl, PixelWord br, float u, float v)
{
    TapWeights w;
    if (!WeightsSure(u, v, w))
        return BlendFourPremultiplied(tl, tr, bl, br, WeightsOf(u, v));
    const uint32_t alpha = BlendChannelFast(tl, tr, bl, br, 24, w);
    if (alpha == 0)
        return BlendChannelFast(tl, tr, bl, br, 0, w) | BlendChannelFast(tl, tr, bl, br, 8, w)
            | BlendChannelFast(tl, tr, bl, br, 16, w);
    // Alpha 1 or more: the extended sum exceeds 1/2, and the double one lies a hair from it.
    const double alphaSum
        = ((double(tl >> 24) * w.TopLeft + double(tr >> 24) * w.TopRight) + double(bl >> 24) * w.BottomLeft)
        + double(br >> 24) * w.BottomRight;
    const bool exact = FloatExact(w);
    uint32_t red = 0, green = 0, blue = 0;
    if (!PremultipliedChannelSure(tl, tr, bl, br, 0, w, alphaSum, exact, red)
        || !PremultipliedChannelSure(tl, tr, bl, br, 8, w, alphaSum, exact, green)
        || !PremultipliedChannelSure(tl, tr, bl, br, 16, w, alphaSum, exact, blue))
        return BlendFourPremultiplied(tl, tr, bl, br, w);
    return red | green | blue | alpha;
}

// BlendFour with the weights of (u, v), bit for bit.
inline PixelWord BlendFourFast(PixelWord tl, PixelWord tr, PixelWord bl, PixelWord br, float u, float v)
{
    TapWeights w;
    if (!WeightsSure(u, v, w))
        return BlendFour(tl, tr, bl, br, WeightsOf(u, v));
    return BlendChannelFast(tl, tr, bl, br, 0, w) | BlendChannelFast(tl, tr, bl, br, 8, w)
        | BlendChannelFast(tl, tr, bl, br, 16, w) | BlendChannelFast(tl, tr, bl, br, 24, w);
}

inline PixelWord BlendFourFast(const FourTaps& taps, float u, float v)
{
    return BlendFourFast(taps.TopLeft, taps.TopRight, taps.BottomLeft, taps.BottomRight, u, v);
}

// BlendTaps with the weights of (u, v), bit for bit.
inline PixelWord BlendTapsFast(const FourTaps& taps, float u, float v, const TapBlend& blend)
{
    if (blend.Premultiplied)
        return BlendFourPremultipliedFast(taps.TopLeft, taps.TopRight, taps.BottomLeft, taps.BottomRight, u, v);
    return BlendFourFast(taps, u, v);
}

} // namespace Vorlane::Detail
