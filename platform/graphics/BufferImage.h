#pragma once

#include "PixelBuffer.h"
#include "VorlaneExport.h"

#include <QImage>

namespace Vorlane {

// A pixel buffer as an image with straight alpha (QImage::Format_RGBA8888), top row first:
// the one place where the buffer's bottom-up words become an image's rows (the command's
// picture files, the widget's turnedImage). An empty buffer, or one whose image cannot be had,
// gives a null image.
QImage BufferToImage(const PixelBuffer& buffer);

// The same pixels premultiplied (QImage::Format_ARGB32_Premultiplied), each channel
// (c * alpha + 127) / 255, rounded to nearest: truncation would darken every soft edge. For a
// picture shown every frame (the QML item), so the rows are shared out over the kernel threads,
// and a large image asks for large pages: it is filled, and given back, in far fewer pages.
VORLANE_EXPORT QImage BufferToPremultipliedImage(const PixelBuffer& buffer);

} // namespace Vorlane
