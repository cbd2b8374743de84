#pragma once

#include <QImage>

namespace Vorlane {

namespace BandedDraw {

// Format_RGB32 to Format_BGR888, the same bytes convertToFormat() gives; null when out of memory.
// In bands of rows across the kernel threads.
QImage Rgb32ToBgr888(const QImage& image);

} // namespace BandedDraw

} // namespace Vorlane
