// Seeds for the picture fuzz target: small pictures of each format, made here, headers that
// claim sizes past the limits, and what hides inside a picture: documents inline in
// documents, <use> fan-out, PNG text chunks.

#include "ByteReader.h"
#include "PictureFormats.h"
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

// The values are positions in PictureFormats(), because the fuzz target uses byte 0 as an index
// into that list. The order must match its first eight entries: Svgz is 6 and selects "svgz". Cur
// has to stay last, since main continues from Cur + 1.
enum Format : uint8_t { Bmp, Png, Jpg, Gif, Ico, Svg, Svgz, Cur };

QImage Gradient(int w, int h, bool alpha)
{
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Dividing by the full width and height keeps each ramp below 255: the last red of an 11 wide
    // image is 10 * 255 / 11 = 231. With alpha, the corner at 0, 0 is fully transparent and no
    // pixel is fully opaque.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 255 / w, y * 255 / h, 128, alpha ? (x + y) * 255 / (w + h) : 255));
    return image;
}

// A failed write is only reported on stderr; whatever reached the buffer is still returned, so the
// caller may get an empty or partial file. A negative quality leaves the writer's own default in
// place.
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

// Builds the layout the fuzz target takes apart: three choosing bytes, then the file. Seed(Png, 3,
// 16, file) loads as input.png, turned by 180 degrees (entry 3 of its angle table) with only
// AutoSize set.
std::string Seed(uint8_t format, uint8_t angle, uint8_t settings, const std::string& file)
{
    std::string s;
    PutByte(s, format);
    PutByte(s, angle);
    PutByte(s, settings);
    return s + file;
}

void PutBigEndian32(std::string& s, uint32_t w)
{
    // Highest byte first, as PNG stores its numbers: 70000 is 0x00011170 and becomes 00 01 11 70.
    for (int shift = 24; shift >= 0; shift -= 8)
        PutByte(s, uint8_t(w >> shift));
}

// Signature, an IHDR claiming the size (8-bit RGBA) with its CRC, and IEND.
std::string PngHeader(uint32_t w, uint32_t h)
{
    std::string s("\x89PNG\r\n\x1a\n", 8);
    // The chunk is built apart from the signature and length because its CRC covers the type and
    // the data only.
    std::string ihdr = "IHDR";
    PutBigEndian32(ihdr, w);
    PutBigEndian32(ihdr, h);
    // The explicit length keeps the zero bytes, which would otherwise end the string early.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    // The length counts the data alone: 4 for the width, 4 for the height and 5 for the rest,
    // without the four bytes of the type.
    PutBigEndian32(s, 13);
    s += ihdr;
    PutBigEndian32(s, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), uInt(ihdr.size()))));
    PutBigEndian32(s, 0);
    s += "IEND";
    // IEND has no data, so its CRC covers just the four letters and is the same in every PNG.
    PutBigEndian32(s, 0xAE426082u);
    return s;
}

// One transparent pixel, the smallest GIF there is.
const std::string kGif1x1("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                          "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                          "D\x01\x00;",
                          43);

// A chunk as a PNG file holds it: length, type, data, CRC.
std::string PngChunk(const char* type, const std::string& data)
{
    std::string s;
    PutBigEndian32(s, uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    s += body;
    PutBigEndian32(s, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    return s;
}

std::string Deflated(const std::string& bytes)
{
    // qCompress puts a four-byte length before the zlib stream. PNG chunks hold the stream alone,
    // so those bytes are cut off.
    return qCompress(QByteArray::fromStdString(bytes), 9).mid(4).toStdString(); // a zlib stream
}

// An encoded PNG with `chunks` after its IHDR.
std::string PngWith(const std::string& png, const std::string& chunks)
{
    // The cut at 33 falls right behind IHDR: 8 signature bytes, 4 of length, 4 of type, 13 of data
    // and 4 of CRC. A shorter png makes substr throw.
    return png.substr(0, 33) + chunks + png.substr(33);
}

// Base64 has no quotes or angle brackets, so a whole document can sit inside an attribute of
// another. The type is not checked against the bytes, which lets a seed label an SVG as image/png.
std::string DataUri(const char* type, const std::string& bytes)
{
    return std::string("data:") + type + ";base64," + QByteArray::fromStdString(bytes).toBase64().toStdString();
}

// A 9 x 7 document showing `uri` as an image over a square.
std::string SvgShowing(const std::string& uri)
{
    // The uri goes in unescaped, so it must not contain a single quote; nested documents pass
    // through DataUri first.
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='9' "
           "height='7'><rect width='5' height='4' fill='red'/><image width='9' height='7' xlink:href='"
        + uri + "'/></svg>";
}

// Levels of `fan` uses, each of the one below: fan^levels rectangles.
std::string UseFanOut(int levels, int fan)
{
    // The text grows by levels * fan while the drawing grows by fan^levels: 3 levels of 10 take 30
    // inner uses for 1000 rectangles. With no levels, the last use shows u0 directly.
    std::string defs = "<defs><rect id='u0' width='1' height='1' fill='blue'/>";
    for (int level = 1; level <= levels; ++level) {
        defs += "<g id='u" + std::to_string(level) + "'>";
        for (int i = 0; i < fan; ++i)
            defs += "<use xlink:href='#u" + std::to_string(level - 1) + "' x='" + std::to_string(i % 3) + "'/>";
        defs += "</g>";
    }
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='9' "
           "height='7'>"
        + defs + "</defs><use xlink:href='#u" + std::to_string(levels) + "'/></svg>";
}

// A 16 x 16 RLE8 bitmap whose stream ends after one run of 5 pixels.
std::string RleBitmap()
{
    std::string s = "BM";
    // 54 is the file header (14) plus the info header (40), 1024 is 256 palette entries of four
    // bytes, and 4 is the compressed stream.
    PutWord32(s, 54 + 1024 + 4);
    PutWord32(s, 0);
    PutWord32(s, 54 + 1024);
    PutWord32(s, 40);
    PutWord32(s, 16);
    PutWord32(s, 16);
    PutWord16(s, 1);
    PutWord16(s, 8);
    PutWord32(s, 1); // RLE8
    PutWord32(s, 4);
    PutWord32(s, 0);
    PutWord32(s, 0);
    PutWord32(s, 256);
    PutWord32(s, 0);
    for (int i = 0; i < 256; ++i)
        PutWord32(s, uint32_t(i) << 8 | 7u);
    // The first pair is the run, five pixels of palette entry 9; the second marks the end of the
    // bitmap. The other 251 of the 256 pixels are never given a value.
    return s + std::string("\x05\x09\x00\x01", 4);
}

const char* const kSvg = "<svg xmlns='http://www.w3.org/2000/svg' width='9' height='7'>"
                         "<rect x='1' y='1' width='5' height='4' fill='red' fill-opacity='0.5'/>"
                         "<circle cx='6' cy='4' r='3' fill='blue'/></svg>";

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The platform is chosen when the application object is constructed, so this has to come
    // first. A value set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QImage opaque = Gradient(11, 7, false);
    const QImage alpha = Gradient(9, 6, true);
    // The position in this list becomes the number in the file name, so an entry added in the
    // middle renames all that follow.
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
        // Documents inline in documents, one naming a file outside, one compressed.
        Seed(Svg, 1, 0, SvgShowing(DataUri("image/svg+xml", SvgShowing("input.svg")))),
        Seed(Svg, 0, 4, SvgShowing(DataUri("image/svg+xml", SvgShowing(DataUri("image/svg+xml", kSvg))))),
        Seed(Svg, 5, 0, SvgShowing(DataUri("image/png", QByteArray(kSvg).toStdString()))),
        Seed(Svgz, 1, 0, SvgShowing(DataUri("image/svg+xml", SvgShowing("/dev/zero")))),
        Seed(Svg, 1, 0, SvgShowing(DataUri("image/bmp", RleBitmap()))),
        Seed(Svg, 2, 0, SvgShowing(DataUri("image/png", Encoded(alpha, "png")))),
        Seed(Svg, 1, 0, SvgShowing(DataUri("image/jpeg", Encoded(opaque, "jpg")))),
        // <use> fan-out: a thousand rectangles from three levels of ten; a loop.
        Seed(Svg, 1, 0, UseFanOut(3, 10)),
        Seed(Svg, 0, 0,
             "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
             "width='9' height='7'><g id='g'><rect width='2' height='2'/><use xlink:href='#g'/></g></svg>"),
        Seed(Svg, 1, 0,
             "<svg xmlns='http://www.w3.org/2000/svg' width='9' height='7'><polyline fill='none' "
             "stroke='black' stroke-dasharray='0.5' points='0,0 9,7 0,7 9,0 4,3'/><path "
             "d='M1 1L8 6l-3.5.5e1Z'/></svg>"),
        // PNG text chunks, plain, compressed and international, and one that claims 2 GiB.
        Seed(Png, 1, 0, PngWith(Encoded(alpha, "png"), PngChunk("tEXt", std::string("Comment\0hello", 13)))),
        Seed(Png, 1, 0,
             PngWith(Encoded(opaque, "png"),
                     PngChunk("zTXt", std::string("Comment\0\0", 9) + Deflated(std::string(100000, ' '))))),
        Seed(Png, 1, 0,
             PngWith(Encoded(opaque, "png"),
                     PngChunk("iTXt", std::string("Comment\0\1\0\0\0", 12) + Deflated("text"))
                         + PngChunk("iCCP", std::string("icc\0\0", 5) + Deflated(std::string(4000, 'x'))))),
        Seed(Png, 1, 0, PngWith(Encoded(opaque, "png"), std::string("\x7f\xff\xff\xfftEXtkey", 11))),
        // An SVG document by a raster name.
        Seed(Png, 1, 0, SvgShowing("input.png")),
    };
    // Every other format the command line accepts, as Qt's writers make it where they can;
    // and pictures under a name without an extension.
    const QStringList& formats = PictureFormats();
    // Starts behind the eight fixed formats. How many seeds this adds depends on the installed Qt
    // plugins, and formats Qt can read but not write get none.
    for (int i = Cur + 1; i < formats.size(); ++i) {
        if (formats[i].isEmpty() || formats[i] == "dib")
            continue;
        const QByteArray format = formats[i].toLatin1();
        if (QImageWriter::supportedImageFormats().contains(format))
            seeds.push_back(Seed(uint8_t(i), 1, 0, Encoded(opaque, format.constData())));
    }
    // PictureFormats() always appends the empty name, so the lookup cannot give -1. Its index
    // moves with the number of extensions before it, so it is looked up rather than fixed.
    const uint8_t unnamed = uint8_t(PictureFormatIndex(QString()));
    seeds.push_back(Seed(unnamed, 1, 0, Encoded(alpha, "png")));
    seeds.push_back(Seed(unnamed, 1, 0, Encoded(opaque, "bmp")));
    seeds.push_back(Seed(unnamed, 1, 0, Encoded(alpha, "ico")));
    seeds.push_back(Seed(unnamed, 1, 0, kSvg));
    // The target writes a seed without an extension to a file called "input", so this document
    // names itself as its image.
    seeds.push_back(Seed(unnamed, 1, 0, SvgShowing("input")));
    return WriteSeeds(argv[1], seeds);
}
