#pragma once

#include "BilinearTaps.h"
#include "Extended.h"
#include "PixelBuffer.h"
#include "TapBlend.h"

#include <cstdint>

namespace Vorlane {

// A clientWidth x clientHeight buffer whose every pixel shows the point of the source
// that handler names. The handler is called as
//     handler(uint16_t AU, uint16_t AV, float& AX, float& AY)
// once per client pixel, rows AV from clientHeight - 1 down to 0 and AU from 0 up
// within a row (the memory order of the result). AX and AY arrive holding the point a
// plain stretch over the client area would show (AU / kx, AV / ky with kx = CW / W and
// ky = CH / H) and leave holding the point to show.
//
// A point with AX <= -1, AY <= -1, AX >= W or AY >= H leaves its pixel 0. A NaN fails
// every one of those comparisons, so it too leaves the pixel 0; the acceptance tests of
// the control are written so that a NaN answer fails them. A point less than a pixel
// outside the source blends with the blend's pixel on all four sides, since a handler can
// reach left of and above the picture (TapsInsidePicture, the rule rotation uses too); the
// taps blend as blend says. This straightforward walk is the mapping's only form.
//
// Empty source, a zero client side or a failed allocation give an empty buffer and no
// handler call. An exception from the handler passes through and nothing is returned.
// The source must stay alive and unchanged for the whole call: it is read after every
// handler call.
template <class Handler>
[[nodiscard]] PixelBuffer MapBuffer(const PixelBuffer& source, uint16_t clientWidth, uint16_t clientHeight,
                                    TapBlend blend, Handler&& handler)
{
    if (source.IsEmpty() || clientWidth == 0 || clientHeight == 0)
        return PixelBuffer::Empty();
    PixelBuffer out = PixelBuffer::Allocate(clientWidth, clientHeight, true);
    if (out.IsEmpty())
        return out;

    const int w = source.Width();
    const int h = source.Height();
    const float kx = static_cast<float>(static_cast<Extended>(clientWidth) / w);
    const float ky = static_cast<float>(static_cast<Extended>(clientHeight) / h);

    PixelWord* dest = out.Words();
    for (int av = clientHeight - 1; av >= 0; --av) {
        for (int au = 0; au < clientWidth; ++au, ++dest) {
            float ax = static_cast<float>(static_cast<Extended>(au) / kx);
            float ay = static_cast<float>(static_cast<Extended>(av) / ky);
            handler(static_cast<uint16_t>(au), static_cast<uint16_t>(av), ax, ay);
            if (!(ax > -1.0f && ay > -1.0f && ax < w && ay < h))
                continue;

            const int col = FloorIndex(ax);
            const int row = FloorIndex(ay);
            const FourTaps taps = TapsAt(source, col, row, TapsInsidePicture(col, row, w, h), blend.Pixel);

            // For -1 < AX < 0 col is -1, so u is AX + 1.
            const float u = static_cast<float>(static_cast<Extended>(ax) - col);
            const float v = static_cast<float>(static_cast<Extended>(ay) - row);
            *dest = BlendTaps(taps, WeightsOf(u, v), blend);
        }
    }
    return out;
}

} // namespace Vorlane
