#pragma once

#include "ImageDecoder.h"

namespace Vorlane {

bool IsPngData(const QByteArray& data);
// Decodes a PNG file held in memory through libpng, row by row, reporting bands.
TDecodedImage DecodePng(const QByteArray& data, const QString& fileName, const TBandEvent& onBand);
// The image as a PNG file written for speed (no row filters, zlib's fastest level), for a
// picture that is read again at once; empty when memory is short.
QByteArray EncodeQuickPng(const QImage& image);
// The PNG file with only its critical chunks and its transparency, for a reader that is not
// ours (one inside another format's reader) and would read every chunk: text, compressed text
// and profiles cost it memory and time whatever the picture is. Other data comes back as it is.
QByteArray PngWithoutAncillaryChunks(const QByteArray& png);

} // namespace Vorlane
