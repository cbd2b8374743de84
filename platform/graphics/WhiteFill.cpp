/*
 * Sets an image's pixel bytes to 0xFF, its rows split among the bands of ForEachBand.
 */
#include "WhiteFill.h"

#include "BandedDraw.h"

#include <cstring>

namespace Vorlane {

namespace BandedDraw {

void FillWhite(QImage& image)
{
    if (image.isNull())
        return;
    // Fetched once, before the bands start, because bits() detaches a shared image and may move
    // its pixels.
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const size_t bytes = size_t(image.width()) * size_t(image.depth() / 8);
    ForEachBand(image.width(), image.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            std::memset(bits + y * stride, 0xFF, bytes);
    });
}

} // namespace BandedDraw

} // namespace Vorlane
