#pragma once

#include "ImageDecoder.h"

namespace Vorlane {

bool IsJpegData(const QByteArray& data);
// Decodes a JPEG file held in memory through libjpeg, scan line by scan line, reporting bands.
TDecodedImage DecodeJpeg(const QByteArray& data, const QString& fileName, const TBandEvent& onBand);

} // namespace Vorlane
