#include "Rotation.h"

#include "RotationFast.h"

#include <new>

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
    // Its small per-column tables failing to fit in memory is a failed allocation too.
    try {
        Detail::RotateInto(source, angleRadians, out, blendPixel);
    } catch (const std::bad_alloc&) {
        return PixelBuffer::Empty();
    }
    return out;
}

} // namespace Vorlane
