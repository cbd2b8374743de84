/*
 * Turns a PixelBuffer into a QImage of the same size, either with straight alpha, row by row on
 * the calling thread, or premultiplied, in pieces of rows handed to RunInPieces(). Both allocate
 * the whole image before reading any pixel word.
 */
#include "BufferImage.h"

#include "LargePages.h"
#include "Parallel.h"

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

namespace {

constexpr QRgb PremultipliedOf(PixelWord p)
{
    const unsigned a = AlphaOf(p);
    // Most pixels of a picture are opaque: their channels stay as they are.
    if (a == 255)
        return qRgba(RedOf(p), GreenOf(p), BlueOf(p), 255);
    // Adding 127 rounds to nearest: channel 3 at alpha 128 gives (384 + 127) / 255 = 2, where
    // plain division gives 1. Alpha 0 turns each channel into 0.
    const auto times = [a](unsigned c) { return (c * a + 127) / 255; };
    return qRgba(times(RedOf(p)), times(GreenOf(p)), times(BlueOf(p)), a);
}

constexpr int kRowsPerPiece = 16;

} // namespace

QImage BufferToPremultipliedImage(const PixelBuffer& buffer)
{
    if (buffer.IsEmpty())
        return QImage();
    QImage image(buffer.Width(), buffer.Height(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage(); // no memory for it
    BandedDraw::PreferLargePages(image);
    // Taken once before the pieces start, since the non-const bits() may detach the image; each
    // piece then writes just its own rows through the raw pointer.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int width = buffer.Width();
    RunInPieces(buffer.Height(), kRowsPerPiece, [&](int begin, int end) {
        for (int row = begin; row < end; ++row) {
            const PixelWord* words = buffer.RowWords(row);
            // QRgb is a native 32-bit word, the layout this format stores, so whole words are
            // written here instead of single bytes.
            auto* line = reinterpret_cast<QRgb*>(bits + row * stride);
            for (int col = 0; col < width; ++col)
                line[col] = PremultipliedOf(words[col]);
        }
    });
    return image;
}

} // namespace Vorlane
