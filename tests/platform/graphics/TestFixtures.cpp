/*
 * Builds small picture files byte by byte and captures drawn graphics, so tests need no stored
 * pictures. The Put helpers append integers in a chosen byte order: little-endian for ICO and DIB
 * data, big-endian for PNG. MakeIco gathers a DIB per image before writing the directory, since
 * each entry states its DIB's size and offset. CaptureOver produces the 24-bit layout that Bgr
 * reads.
 */
#include "TestFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

using namespace Vorlane;

namespace {

void Put16(QByteArray& out, uint16_t v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void Put32(QByteArray& out, uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void Put32BE(QByteArray& out, uint32_t v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

uint32_t Crc32(const QByteArray& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : data) {
        crc ^= uint8_t(c);
        // One round per bit, lowest first: the subtraction gives an all-ones mask when the low bit
        // is set and zero otherwise, so the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PngChunk(QByteArray& out, const char* type, const QByteArray& body)
{
    Put32BE(out, uint32_t(body.size()));
    // The checksum covers the type and the body but not the length, so the length is written
    // separately.
    const QByteArray typed = QByteArray(type, 4) + body;
    out += typed;
    Put32BE(out, Crc32(typed));
}

QByteArray Dib32(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    // Mask rows hold one bit per pixel, padded to 4 bytes: a width of 32 gives 4 bytes, 33 gives
    // 8.
    const int maskStride = ((w + 31) / 32) * 4;
    QByteArray out;
    Put32(out, 40);
    Put32(out, uint32_t(w));
    Put32(out, uint32_t(2 * h)); // colour rows then mask rows
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);
    Put32(out, uint32_t(w * h * 4 + maskStride * h));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    // A positive DIB height means the bottom row comes first.
    for (int y = h - 1; y >= 0; --y)
        out.append(reinterpret_cast<const char*>(image.constScanLine(y)), w * 4);
    out.append(QByteArray(maskStride * h, '\0'));
    return out;
}

} // namespace

QByteArray MakeIco(const QList<QImage>& images)
{
    QList<QByteArray> dibs;
    for (const QImage& image : images)
        dibs += Dib32(image);
    QByteArray out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, uint16_t(images.size()));
    // Pixel data starts after the 6-byte header and 16 bytes per entry, so at 38 for two images.
    uint32_t offset = 6 + 16 * uint32_t(images.size());
    for (int i = 0; i < images.size(); ++i) {
        // A side of 256 wraps to 0, which is how ICO writes 256.
        out.append(char(images[i].width() & 0xFF));
        out.append(char(images[i].height() & 0xFF));
        out.append('\0');
        out.append('\0');
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, uint32_t(dibs[i].size()));
        Put32(out, offset);
        offset += uint32_t(dibs[i].size());
    }
    for (const QByteArray& dib : dibs)
        out += dib;
    return out;
}

QByteArray PngHeaderOnly(uint32_t width, uint32_t height)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    Put32BE(ihdr, width);
    Put32BE(ihdr, height);
    ihdr.append(char(8)); // bit depth
    ihdr.append(char(6)); // RGBA
    ihdr.append(3, '\0'); // compression, filter, interlace
    PngChunk(out, "IHDR", ihdr);
    PngChunk(out, "IDAT", QByteArray());
    PngChunk(out, "IEND", QByteArray());
    return out;
}

QByteArray Encode(const QImage& image, const char* format, int quality)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return data;
}

bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QImage CaptureOver(TGraphic* graphic, TColor background)
{
    TBitmap bitmap;
    bitmap.Canvas()->Pen()->SetColor(background);
    bitmap.Canvas()->Brush()->SetColor(background);
    bitmap.SetWidth(graphic->Width());
    bitmap.SetHeight(graphic->Height());
    bitmap.Canvas()->FillRect(bitmap.Canvas()->ClipRect());
    bitmap.Canvas()->Draw(0, 0, graphic);
    bitmap.SetPixelFormat(TBitmap::pf24bit);
    // The deep copy outlives the local bitmap.
    return bitmap.Image().copy();
}

uint32_t Bgr(const QImage& capture, int x, int y)
{
    const uint8_t* p = capture.constScanLine(y) + 3 * x;
    // Bytes 10, 20, 30 in hex give 0x302010.
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
