#pragma once

#include "PixelBuffer.h"

namespace Vorlane::Detail {

// Writes every word of out (its own size the turned box) with source turned by angleRadians,
// bit for bit as the straightforward walk would, split across the kernel threads.
void RotateInto(const PixelBuffer& source, double angleRadians, PixelBuffer& out, PixelWord blendPixel);

} // namespace Vorlane::Detail
