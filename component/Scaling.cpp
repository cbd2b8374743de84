#include "Scaling.h"

#include "ScalingFast.h"

#include <new>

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
    // Its small per-column tables failing to fit in memory is a failed allocation too.
    try {
        Detail::ScaleInto(source, out, blendPixel);
    } catch (const std::bad_alloc&) {
        return PixelBuffer::Empty();
    }
    return out;
}

} // namespace Vorlane
