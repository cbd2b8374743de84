#pragma once

#include "PixelBuffer.h"

#include <QImage>

namespace VorlaneCli {

// A pixel buffer as an image with straight alpha (QImage::Format_RGBA8888), top row first:
// the one place where the buffer's bottom-up words become a picture file's rows.
// An empty buffer gives a null image.
QImage BufferToImage(const Vorlane::PixelBuffer& buffer);

} // namespace VorlaneCli
