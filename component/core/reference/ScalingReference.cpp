#include "ReferenceKernels.h"

#include "BilinearTaps.h"
#include "Extended.h"

namespace Vorlane::Reference {

PixelBuffer ScaleBuffer(const PixelBuffer& source, uint16_t displayWidth, uint16_t displayHeight, TapBlend blend)
{
    if (source.IsEmpty() || displayWidth == 0 || displayHeight == 0)
        return PixelBuffer::Empty();
    PixelBuffer out = PixelBuffer::Allocate(displayWidth, displayHeight, true);
    if (out.IsEmpty())
        return out;

    const int rw = source.Width();
    const int rh = source.Height();
    const float kx = static_cast<float>(static_cast<Extended>(displayWidth) / rw);
    const float ky = static_cast<float>(static_cast<Extended>(displayHeight) / rh);

    PixelWord* dest = out.Words();
    for (int y = displayHeight - 1; y >= 0; --y) {
        // x <= DW - 1 keeps sx below RW - RW/DW, a gap far wider than the float
        // roundings of kx and sx, so col never passes the last column (rows alike).
        const float sy = static_cast<float>(static_cast<Extended>(y) / ky);
        const int row = static_cast<int>(sy);
        const float v = static_cast<float>(static_cast<Extended>(sy) - row);
        for (int x = 0; x < displayWidth; ++x, ++dest) {
            const float sx = static_cast<float>(static_cast<Extended>(x) / kx);
            const int col = static_cast<int>(sx);
            const FourTaps taps = TapsAt(source, col, row, TapsInsideScaled(col, row, rw, rh), blend.Pixel);

            const float u = static_cast<float>(static_cast<Extended>(sx) - col);
            *dest = BlendTaps(taps, WeightsOf(u, v), blend);
        }
    }
    return out;
}

} // namespace Vorlane::Reference
