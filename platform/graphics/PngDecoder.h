#pragma once

#include "ImageDecoder.h"

namespace Vorlane {

bool IsPngData(const QByteArray& data);
// Decodes a PNG file held in memory through libpng, row by row, reporting bands.
TDecodedImage DecodePng(const QByteArray& data, const QString& fileName, const TBandEvent& onBand);
// The image as a PNG file written for speed (no row filters, zlib's fastest level), for a
// picture that is read again at once; empty when memory is short.
QByteArray EncodeQuickPng(const QImage& image);

} // namespace Vorlane
