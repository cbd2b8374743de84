#pragma once

#include "PixelBuffer.h"

#include <QImage>

namespace Vorlane {

// A pixel buffer as an image with straight alpha (QImage::Format_RGBA8888), top row first:
// the one place where the buffer's bottom-up words become an image's rows (the command's
// picture files, the widget's turnedImage). An empty buffer, or one whose image cannot be had,
// gives a null image.
QImage BufferToImage(const PixelBuffer& buffer);

} // namespace Vorlane
