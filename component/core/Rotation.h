#pragma once

#include "PixelBuffer.h"

namespace Vorlane {

// The source turned counter-clockwise (as seen on screen) by angleRadians into a new
// rotatedWidth x rotatedHeight buffer. Each output pixel is sampled backwards from the
// source with the four bilinear taps; taps outside the source read blendPixel, and
// pixels whose point lies a pixel or more outside the source stay 0.
//
// Both centres sit at exactly half the sizes with no half-pixel shift. That leaves an
// empty row or column at quarter and half turns and drops the matching border of the
// picture; exact comparisons rely on it, so it stays.
//
// Empty source, a zero side or a failed allocation give an empty buffer.
[[nodiscard]] PixelBuffer RotateBuffer(const PixelBuffer& source, double angleRadians,
                                       uint16_t rotatedWidth, uint16_t rotatedHeight, PixelWord blendPixel);

} // namespace Vorlane
