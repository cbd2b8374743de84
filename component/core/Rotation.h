#pragma once

#include "PixelBuffer.h"
#include "TapBlend.h"

namespace Vorlane {

// The points the turn is made about, one in the source and one in the turned box.
enum class TurnCentres {
    // Exactly half the sizes (w / 2, h / 2 and rw / 2, rh / 2) with no half-pixel shift.
    // That leaves an empty row or column at quarter and half turns and drops the matching
    // border of the picture; exact comparisons rely on it, so it is the default.
    HalfSizes,
    // The middle of the pixel centres ((w - 1) / 2, (h - 1) / 2 and (rw - 1) / 2,
    // (rh - 1) / 2): a quarter or half turn into the turned box moves every pixel
    // unchanged and loses none, as a lossless turn of the picture does.
    PixelCentres,
};

// The centre along one side of size pixels, held in float as the turn holds it. Exact:
// sizes are at most 65535, so the halves are whole or half-integers.
inline float TurnCentre(int size, TurnCentres centres)
{
    return centres == TurnCentres::HalfSizes ? size / 2.0f : (size - 1) / 2.0f;
}

// The source turned counter-clockwise (as seen on screen) by angleRadians into a new
// rotatedWidth x rotatedHeight buffer, about the centres chosen. Each output pixel is
// sampled backwards from the source with the four bilinear taps, blended as blend says; taps
// outside the source read its pixel, and pixels whose point lies a pixel or more outside the
// source stay 0.
//
// Empty source, a zero side or a failed allocation give an empty buffer.
[[nodiscard]] PixelBuffer RotateBuffer(const PixelBuffer& source, double angleRadians, uint16_t rotatedWidth,
                                       uint16_t rotatedHeight, TapBlend blend,
                                       TurnCentres centres = TurnCentres::HalfSizes);

} // namespace Vorlane
