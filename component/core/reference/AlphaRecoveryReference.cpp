/*
 * Builds one buffer from two captures of the same size, three bytes a pixel, by unmixing the two
 * pixels at each place.
 */
#include "ReferenceKernels.h"

#include "AlphaRecovery.h"

namespace Vorlane::Reference {

PixelBuffer UnmixCaptures(const uint8_t* redTopRow, ptrdiff_t redStride, const uint8_t* blueTopRow,
                          ptrdiff_t blueStride, int width, int height, PixelWord blendPixel)
{
    if (!redTopRow || !blueTopRow)
        return PixelBuffer::Empty();
    // Every word is written below, so the buffer need not be cleared.
    PixelBuffer out = PixelBuffer::Allocate(width, height, false);
    if (out.IsEmpty())
        return out;

    PixelWord* dest = out.Words();
    // The captures are walked from the bottom row up while dest only moves forward, so the
    // buffer's words start with the bottom row: with height 2, row 1 comes before row 0.
    for (int r = height - 1; r >= 0; --r) {
        const uint8_t* red = redTopRow + r * redStride;
        const uint8_t* blue = blueTopRow + r * blueStride;
        for (int c = 0; c < width; ++c, red += 3, blue += 3, ++dest)
            *dest = UnmixPixel(red[2], red[1], red[0], blue[2], blue[1], blue[0], blendPixel);
    }
    return out;
}

} // namespace Vorlane::Reference
