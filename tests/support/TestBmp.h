#pragma once

#include <QByteArray>
#include <QRgb>

#include <cstdint>
#include <vector>

namespace VorlaneTestSupport {

// A 24-bit BMP file whose header says width x height (a negative height: rows stored top-down).
// pixels, top row first, become the rows, bottom-up, blue-green-red, each padded to 4 bytes.
// Without pixels the file is the header alone: one that claims a size it does not hold, as a
// damaged or hostile file does.
QByteArray BmpFile(int32_t width, int32_t height, const std::vector<QRgb>& pixels = {});

} // namespace VorlaneTestSupport
