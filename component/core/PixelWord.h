#pragma once

#include <cstdint>

namespace Vorlane {

// One pixel: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31 (0 transparent,
// 255 opaque). Colour is straight, not multiplied by alpha. The low 24 bits have the
// layout of an RGB colour reference (red in the low byte). The word 0, transparent
// black, is the empty pixel every resampler starts from.
using PixelWord = uint32_t;

constexpr uint8_t RedOf(PixelWord p)
{
    return static_cast<uint8_t>(p);
}
constexpr uint8_t GreenOf(PixelWord p)
{
    return static_cast<uint8_t>(p >> 8);
}
constexpr uint8_t BlueOf(PixelWord p)
{
    return static_cast<uint8_t>(p >> 16);
}
constexpr uint8_t AlphaOf(PixelWord p)
{
    return static_cast<uint8_t>(p >> 24);
}

constexpr PixelWord MakePixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    return PixelWord(red) | (PixelWord(green) << 8) | (PixelWord(blue) << 16) | (PixelWord(alpha) << 24);
}

// The blend colour as the resamplers use it: its colour with alpha 0, so that blending
// toward it fades an edge to transparent while the colour drifts toward the blend colour.
constexpr PixelWord BlendPixelOf(uint32_t rgb)
{
    return rgb & 0x00FFFFFFu;
}

} // namespace Vorlane
