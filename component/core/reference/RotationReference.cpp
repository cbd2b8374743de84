/*
 * Turns a picture by working backwards: each output pixel is carried through the rotation to a
 * point in the source, and the four source pixels around that point are blended by its fractional
 * position. Intermediate sums run in Extended and are rounded to float at fixed places, so those
 * casts are part of the result. An output pixel whose point misses the source keeps the word its
 * buffer was allocated with.
 */
#include "ReferenceKernels.h"

#include "BilinearTaps.h"
#include "Extended.h"

#include <cmath>

namespace Vorlane::Reference {

PixelBuffer RotateBuffer(const PixelBuffer& source, double angleRadians, uint16_t rotatedWidth, uint16_t rotatedHeight,
                         TapBlend blend, TurnCentres centres)
{
    if (source.IsEmpty() || rotatedWidth == 0 || rotatedHeight == 0)
        return PixelBuffer::Empty();
    PixelBuffer out = PixelBuffer::Allocate(rotatedWidth, rotatedHeight, true);
    if (out.IsEmpty())
        return out;

    const int w = source.Width();
    const int h = source.Height();
    const Extended angle = angleRadians;
    const float s = static_cast<float>(Sin(angle));
    const float c = static_cast<float>(Cos(angle));
    const float hW = TurnCentre(w, centres);
    const float hH = TurnCentre(h, centres);
    const float hRW = TurnCentre(rotatedWidth, centres);
    const float hRH = TurnCentre(rotatedHeight, centres);

    // Bottom row first, so the words come out in memory order.
    PixelWord* dest = out.Words();
    for (int y = rotatedHeight - 1; y >= 0; --y) {
        const Extended dy = static_cast<Extended>(hRH) - y;
        for (int x = 0; x < rotatedWidth; ++x, ++dest) {
            // Worked out afresh for every pixel, never stepped along the row: the
            // float roundings would drift.
            const Extended dx = static_cast<Extended>(x) - hRW;
            const float sx = static_cast<float>((dx * c + dy * s) + hW);
            const float sy = static_cast<float>((dx * s - dy * c) + hH);
            // Rims count too: with w = 4, sx = -0.5 still has its right-hand taps in the picture
            // and sx = 3.5 its left-hand ones. The negated form also skips a NaN, which fails each
            // comparison.
            if (!(sx > -1.0f && sy > -1.0f && sx < w && sy < h))
                continue;

            const int col = FloorIndex(sx);
            const int row = FloorIndex(sy);
            const FourTaps taps = TapsAt(source, col, row, TapsInsidePicture(col, row, w, h), blend.Pixel);

            const float u = static_cast<float>(static_cast<Extended>(sx) - col);
            const float v = static_cast<float>(static_cast<Extended>(sy) - row);
            *dest = BlendTaps(taps, WeightsOf(u, v), blend);
        }
    }
    return out;
}

} // namespace Vorlane::Reference
