#include "BufferImage.h"

namespace Vorlane {

QImage BufferToImage(const PixelBuffer& buffer)
{
    if (buffer.IsEmpty())
        return QImage();
    QImage image(buffer.Width(), buffer.Height(), QImage::Format_RGBA8888);
    if (image.isNull())
        return QImage(); // no memory for it
    for (int row = 0; row < buffer.Height(); ++row) {
        const PixelWord* words = buffer.RowWords(row);
        uchar* bytes = image.scanLine(row);
        // Byte by byte, so the result does not depend on the machine's byte order.
        for (int col = 0; col < buffer.Width(); ++col) {
            const PixelWord p = words[col];
            bytes[4 * col + 0] = RedOf(p);
            bytes[4 * col + 1] = GreenOf(p);
            bytes[4 * col + 2] = BlueOf(p);
            bytes[4 * col + 3] = AlphaOf(p);
        }
    }
    return image;
}

} // namespace Vorlane
