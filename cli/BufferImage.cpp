#include "BufferImage.h"

namespace VorlaneCli {

QImage BufferToImage(const Vorlane::PixelBuffer& buffer)
{
    if (buffer.IsEmpty())
        return QImage();
    QImage image(buffer.Width(), buffer.Height(), QImage::Format_RGBA8888);
    if (image.isNull())
        return QImage(); // no memory for it
    for (int row = 0; row < buffer.Height(); ++row) {
        const Vorlane::PixelWord* words = buffer.RowWords(row);
        uchar* bytes = image.scanLine(row);
        // Byte by byte, so the result does not depend on the machine's byte order.
        for (int col = 0; col < buffer.Width(); ++col) {
            const Vorlane::PixelWord p = words[col];
            bytes[4 * col + 0] = Vorlane::RedOf(p);
            bytes[4 * col + 1] = Vorlane::GreenOf(p);
            bytes[4 * col + 2] = Vorlane::BlueOf(p);
            bytes[4 * col + 3] = Vorlane::AlphaOf(p);
        }
    }
    return image;
}

} // namespace VorlaneCli
