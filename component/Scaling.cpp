#include "Scaling.h"

#include "ScalingFast.h"

namespace Vorlane {

PixelBuffer ScaleBuffer(const PixelBuffer& source, uint16_t displayWidth, uint16_t displayHeight,
                        PixelWord blendPixel)
{
    if (source.IsEmpty() || displayWidth == 0 || displayHeight == 0)
        return PixelBuffer::Empty();
    // Every word is written, so the buffer need not be cleared first.
    PixelBuffer out = PixelBuffer::Allocate(displayWidth, displayHeight, false);
    if (out.IsEmpty())
        return out;
    // The straightforward walk is Reference::ScaleBuffer; this gives the same bits.
    Detail::ScaleInto(source, out, blendPixel);
    return out;
}

} // namespace Vorlane
