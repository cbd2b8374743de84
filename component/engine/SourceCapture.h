#pragma once

#include "PixelBuffer.h"
#include "PixelWord.h"

namespace Vorlane {

class TGraphic;

// The source step's capture: the graphic drawn at its natural size over pure red and over pure
// blue, and its alpha recovered from the two. The captures are 32-bit, read by the recovery as
// they are drawn, and the buffers they live in are taken like any buffer (so an open work scope
// counts them and may refuse them):
//  - a graphic that draws itself as an image at its natural size (a raster picture, blended
//    pixel by pixel) is drawn a band of rows at a time, so the work holds the source and two
//    bands besides the picture;
//  - a vector picture is drawn whole, the capture over red into the source's own words, so the
//    work holds the source and one capture.
// The pixels are those of two whole 24-bit captures recovered by UnmixCaptures. Empty when a
// buffer cannot be had (recorded as for any buffer); errors of drawing pass through.
[[nodiscard]] PixelBuffer CaptureGraphic(TGraphic& graphic, int width, int height, PixelWord blendPixel);

} // namespace Vorlane
