/*
 * Builds a BMP image in memory by appending each header field and then the pixel rows in file
 * order, so the sequence of the calls is itself the file layout.
 */
#include "TestBmp.h"

#include <cassert>

namespace VorlaneTestSupport {

namespace {

// Lowest byte first: 54 in 4 bytes becomes 36 00 00 00 in hex. Keep size at 4 or less, since a
// shift by 32 is undefined.
void PutLittleEndian(QByteArray& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

QByteArray BmpFile(int32_t width, int32_t height, const std::vector<QRgb>& pixels)
{
    const int rows = height < 0 ? -height : height;
    // Rounds up to a multiple of 4: width 5 needs 15 bytes and takes 16, width 4 stays at 12.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    assert(pixels.empty() || pixels.size() == size_t(width) * rows);
    const uint32_t pixelBytes = pixels.empty() ? 0 : uint32_t(rowBytes) * rows;
    const uint32_t headerBytes = 14 + 40;
    QByteArray bytes;
    bytes.append("BM");
    PutLittleEndian(bytes, headerBytes + pixelBytes, 4); // file size
    PutLittleEndian(bytes, 0, 4);                        // reserved
    PutLittleEndian(bytes, headerBytes, 4);              // where the pixels start
    PutLittleEndian(bytes, 40, 4);                       // info header size
    PutLittleEndian(bytes, uint32_t(width), 4);
    // A negative height keeps its two's complement bits, so -2 is stored as FE FF FF FF.
    PutLittleEndian(bytes, uint32_t(height), 4);
    PutLittleEndian(bytes, 1, 2);  // planes
    PutLittleEndian(bytes, 24, 2); // bits per pixel
    PutLittleEndian(bytes, 0, 4);  // no compression
    PutLittleEndian(bytes, pixelBytes, 4);
    PutLittleEndian(bytes, 2835, 4); // 72 dots per inch, across and down
    PutLittleEndian(bytes, 2835, 4);
    PutLittleEndian(bytes, 0, 4); // no palette
    PutLittleEndian(bytes, 0, 4);
    if (pixels.empty())
        return bytes;
    for (int i = 0; i < rows; ++i) {
        // With 3 rows stored bottom-up, i = 0 takes row 2.
        const int row = height < 0 ? i : rows - 1 - i;
        for (int col = 0; col < width; ++col) {
            const QRgb p = pixels[size_t(row) * width + col];
            bytes.append(char(qBlue(p)));
            bytes.append(char(qGreen(p)));
            bytes.append(char(qRed(p)));
        }
        bytes.append(rowBytes - width * 3, '\0');
    }
    return bytes;
}

} // namespace VorlaneTestSupport
