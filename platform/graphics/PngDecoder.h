#pragma once

#include "ImageDecoder.h"

namespace Vorlane {

bool IsPngData(const QByteArray& data);
// Decodes a PNG file held in memory through libpng, row by row, reporting bands.
TDecodedImage DecodePng(const QByteArray& data, const QString& fileName, const TBandEvent& onBand);

} // namespace Vorlane
