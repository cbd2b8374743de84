/*
 * Paints an image with an optional colour key: pixels matching the bottom-left one are cleared in
 * a converted copy, so the caller's image is never written.
 */
#include "ImageGraphic.h"

#include <QPainter>

namespace Vorlane {

TColor BottomLeftColor(const QImage& image)
{
    if (image.isNull())
        return clNone;
    const QRgb p = image.pixel(0, image.height() - 1);
    // Red lands in the low byte and alpha is dropped: red 0x12, green 0x34, blue 0x56 give
    // 0x563412.
    return TColor(uint32_t(qRed(p)) | uint32_t(qGreen(p)) << 8 | uint32_t(qBlue(p)) << 16);
}

QImage ColorKeyedImage(const QImage& image, bool keyed)
{
    if (image.isNull() || !keyed)
        return image;
    // Pixels of the key colour become fully transparent, which leaves the background exactly.
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    // Alpha counts in the match, so the same colour at another opacity stays.
    const uint32_t key = masked.pixel(0, masked.height() - 1);
    for (int y = 0; y < masked.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            if (row[x] == key)
                row[x] = 0;
    }
    return masked;
}

void DrawImageGraphic(QPainter& painter, const QPoint& topLeft, const QImage& image, bool keyed)
{
    if (image.isNull())
        return;
    painter.drawImage(topLeft, ColorKeyedImage(image, keyed));
}

} // namespace Vorlane
