#pragma once

// How a resampler blends the four taps of a point, and what a tap outside the picture reads.
//
// Straight (the default, and the only form TVorlane uses): the four channels blend alike
// (BlendFour), and taps outside read Pixel, the blend colour with alpha 0, so the rim fades to
// transparent while its colour drifts toward the blend colour.
// Premultiplied: colour is weighted by alpha (BlendFourPremultiplied), and taps outside read 0,
// whose colour then counts for nothing, so the rim fades to transparent with no colour of its
// own and composes over any background without a tint.

#include "PixelWord.h"

namespace Vorlane {

struct TapBlend {
    PixelWord Pixel = 0;
    bool Premultiplied = false;

    constexpr TapBlend() = default;
    // A blend pixel alone is the straight form, so callers that pass one read as they always did.
    constexpr TapBlend(PixelWord blendPixel) : Pixel(blendPixel) {}
    // Spelt out: the public headers are C++17.
    constexpr bool operator==(const TapBlend& other) const
    {
        return Pixel == other.Pixel && Premultiplied == other.Premultiplied;
    }
    constexpr bool operator!=(const TapBlend& other) const { return !(*this == other); }
};

constexpr TapBlend PremultipliedTapBlend()
{
    TapBlend blend(0);
    blend.Premultiplied = true;
    return blend;
}

} // namespace Vorlane
