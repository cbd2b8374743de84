#pragma once

#include "PixelBuffer.h"

namespace Vorlane::Detail {

// Writes every word of out (its own size the display size) with source resampled to that
// size, bit for bit as the straightforward walk would, split across the kernel threads.
void ScaleInto(const PixelBuffer& source, PixelBuffer& out, PixelWord blendPixel);

} // namespace Vorlane::Detail
