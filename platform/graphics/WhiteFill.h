#pragma once

#include <QImage>

namespace Vorlane {

namespace BandedDraw {

// Every byte of each row's pixels set to 0xFF (padding left alone): white in RGB32, ARGB32 and
// BGR888 alike. In bands of rows across the kernel threads.
void FillWhite(QImage& image);

} // namespace BandedDraw

} // namespace Vorlane
