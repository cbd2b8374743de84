#pragma once

#include "PixelBuffer.h"

namespace Vorlane::Detail {

// Fills out (cleared, its own size the display size) with source resampled to that
// size, bit for bit as the straightforward walk would, split across the kernel threads.
void ScaleInto(const PixelBuffer& source, PixelBuffer& out, PixelWord blendPixel);

} // namespace Vorlane::Detail
