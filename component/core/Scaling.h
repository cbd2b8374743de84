#pragma once

#include "PixelBuffer.h"
#include "TapBlend.h"

namespace Vorlane {

// The source resampled bilinearly to displayWidth x displayHeight, the taps blended as blend
// says. The source points are never negative, so only the right and bottom edges blend with
// the blend's pixel: an
// enlarged picture fades toward transparency there and not at its left and top.
// Shrinking is point sampling; no area is averaged.
//
// Empty source, a zero side or a failed allocation give an empty buffer.
[[nodiscard]] PixelBuffer ScaleBuffer(const PixelBuffer& source, uint16_t displayWidth, uint16_t displayHeight,
                                      TapBlend blend);

} // namespace Vorlane
