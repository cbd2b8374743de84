#pragma once

#include "PixelBuffer.h"

namespace Vorlane {

// The source resampled bilinearly to displayWidth x displayHeight. The source points
// are never negative, so only the right and bottom edges blend with blendPixel: an
// enlarged picture fades toward transparency there and not at its left and top.
// Shrinking is point sampling; no area is averaged.
//
// Empty source, a zero side or a failed allocation give an empty buffer.
[[nodiscard]] PixelBuffer ScaleBuffer(const PixelBuffer& source, uint16_t displayWidth, uint16_t displayHeight,
                                      PixelWord blendPixel);

} // namespace Vorlane
