// Seeds for the picture fuzz target: small pictures of each format, made here, and
// headers that claim sizes past the limits.

#include "ByteReader.h"
#include "SeedFiles.h"
#include "TestBmp.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <cstdio>
#include <zlib.h>

using namespace VorlaneFuzz;
using VorlaneTestSupport::BmpFile;

namespace {

enum Format : uint8_t { Bmp, Png, Jpg, Gif, Ico, Svg, Svgz, Cur };

QImage Gradient(int w, int h, bool alpha)
{
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 255 / w, y * 255 / h, 128, alpha ? (x + y) * 255 / (w + h) : 255));
    return image;
}

std::string Encoded(const QImage& image, const char* format, bool progressive = false, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image))
        std::fprintf(stderr, "cannot encode a %s seed: %s\n", format, qPrintable(writer.errorString()));
    return bytes.toStdString();
}

std::string Seed(Format format, uint8_t angle, uint8_t settings, const std::string& file)
{
    std::string s;
    PutByte(s, format);
    PutByte(s, angle);
    PutByte(s, settings);
    return s + file;
}

void PutBigEndian32(std::string& s, uint32_t w)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        PutByte(s, uint8_t(w >> shift));
}

// Signature, an IHDR claiming the size (8-bit RGBA) with its CRC, and IEND.
std::string PngHeader(uint32_t w, uint32_t h)
{
    std::string s("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr = "IHDR";
    PutBigEndian32(ihdr, w);
    PutBigEndian32(ihdr, h);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    PutBigEndian32(s, 13);
    s += ihdr;
    PutBigEndian32(s, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), uInt(ihdr.size()))));
    PutBigEndian32(s, 0);
    s += "IEND";
    PutBigEndian32(s, 0xAE426082u);
    return s;
}

// One transparent pixel, the smallest GIF there is.
const std::string kGif1x1("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                          "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02" "D\x01\x00;",
                          43);

const char* const kSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='9' height='7'>"
    "<rect x='1' y='1' width='5' height='4' fill='red' fill-opacity='0.5'/>"
    "<circle cx='6' cy='4' r='3' fill='blue'/></svg>";

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QImage opaque = Gradient(11, 7, false);
    const QImage alpha = Gradient(9, 6, true);
    std::vector<std::string> seeds = {
        Seed(Bmp, 1, 0, Encoded(opaque, "bmp")),
        Seed(Bmp, 0, 8, Encoded(opaque.convertToFormat(QImage::Format_Indexed8), "bmp")),
        Seed(Bmp, 2, 1, Encoded(alpha, "bmp")),
        Seed(Png, 1, 4, Encoded(alpha, "png")),
        Seed(Png, 5, 2, Encoded(opaque.convertToFormat(QImage::Format_Grayscale8), "png")),
        Seed(Png, 3, 16, Encoded(opaque.convertToFormat(QImage::Format_Indexed8), "png")),
        Seed(Jpg, 1, 0, Encoded(opaque, "jpg", false, 90)),
        Seed(Jpg, 6, 1, Encoded(Gradient(40, 33, false), "jpg", true, 50)),
        Seed(Jpg, 4, 4, Encoded(opaque.convertToFormat(QImage::Format_Grayscale8), "jpg")),
        Seed(Gif, 1, 0, kGif1x1),
        Seed(Ico, 1, 0, Encoded(alpha, "ico")),
        Seed(Ico, 2, 2, Encoded(Gradient(32, 32, true), "ico")),
        Seed(Svg, 1, 4, kSvg),
        Seed(Svgz, 3, 0, kSvg),
        Seed(Cur, 1, 0, Encoded(alpha, "ico")),
        Seed(Png, 1, 0, PngHeader(70000, 10)),
        Seed(Png, 1, 0, PngHeader(40000, 40000)),
        Seed(Png, 1, 0, PngHeader(0, 5)),
        Seed(Bmp, 1, 0, BmpFile(70000, 10).toStdString()),
        Seed(Bmp, 1, 0, BmpFile(20, -3).toStdString()),
        Seed(Svg, 9, 0, "<svg xmlns='http://www.w3.org/2000/svg' width='70000' height='2'/>"),
        Seed(Svg, 11, 0, "<svg xmlns='http://www.w3.org/2000/svg' width='0' height='5'/>"),
    };
    return WriteSeeds(argv[1], seeds);
}
