#pragma once

#include "PixelBuffer.h"

#include <cstddef>
#include <cstdint>

namespace Vorlane {

// A drawing surface the buffers compose onto: its first (top) row, the stride in bytes
// from one row to the next (negative for bottom-up memory), its size, and 3 or 4 bytes
// a pixel in blue, green, red order. A fourth byte is never written.
struct Surface {
    uint8_t* TopRow;
    ptrdiff_t Stride;
    int Width;
    int Height;
    int BytesPerPixel;
};

// Blends P over one background pixel (bgr[0] blue, bgr[1] green, bgr[2] red) by P's
// alpha A: 0 leaves it, 255 replaces it, otherwise each byte d becomes
// d + a (s - d) rounded, with a = A / 255 held in double. That value is never within
// 1/510 of a half, so it always equals (d (255 - A) + s A + 127) / 255 in integers.
// P's alpha never reaches the background.
void CompositePixel(PixelWord P, uint8_t* bgr);

// The mapped buffer covers the surface one to one: its word with index
// (H - 1 - y) * W + x lands on surface pixel (x, y), so the walk runs along the bottom
// row first. A buffer of any other size than the surface's composes nothing.
void ComposeMapped(const PixelBuffer& mapped, const Surface& s);

// The buffer with its top-left pixel at (originX, originY) of the surface, which may be
// negative or past the surface; every buffer pixel that lands inside the surface is
// composed once and nothing else is touched.
void ComposeAt(const PixelBuffer& b, int originX, int originY, const Surface& s);

} // namespace Vorlane
