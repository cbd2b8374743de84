#include "Scaling.h"

#include "ScalingFast.h"

namespace Vorlane {

PixelBuffer ScaleBuffer(const PixelBuffer& source, uint16_t displayWidth, uint16_t displayHeight,
                        PixelWord blendPixel)
{
    if (source.IsEmpty() || displayWidth == 0 || displayHeight == 0)
        return PixelBuffer::Empty();
    PixelBuffer out = PixelBuffer::Allocate(displayWidth, displayHeight, true);
    if (out.IsEmpty())
        return out;
    // The straightforward walk is Reference::ScaleBuffer; this gives the same bits.
    Detail::ScaleInto(source, out, blendPixel);
    return out;
}

} // namespace Vorlane
