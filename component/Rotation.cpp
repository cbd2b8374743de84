#include "Rotation.h"

#include "RotationFast.h"

namespace Vorlane {

PixelBuffer RotateBuffer(const PixelBuffer& source, double angleRadians,
                         uint16_t rotatedWidth, uint16_t rotatedHeight, PixelWord blendPixel)
{
    if (source.IsEmpty() || rotatedWidth == 0 || rotatedHeight == 0)
        return PixelBuffer::Empty();
    // The kernel writes every word, the empty ones too, while they are in cache.
    PixelBuffer out = PixelBuffer::Allocate(rotatedWidth, rotatedHeight, false);
    if (out.IsEmpty())
        return out;
    // The straightforward walk is Reference::RotateBuffer; this gives the same bits.
    Detail::RotateInto(source, angleRadians, out, blendPixel);
    return out;
}

} // namespace Vorlane
