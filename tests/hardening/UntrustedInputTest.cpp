// Pictures made to hurt, as a stranger may upload them: special files, SVG references to
// other files, inflation and scan bombs, streams that leave pixels undefined. Each is refused
// at once with a clear message, or drawn from what the named file holds and nothing else;
// through the control the old picture stays, and through the command line the old output.

#include "HardeningSupport.h"

#include "Exception.h"
#include "Icon.h"
#include "MemoryBudget.h"
#include "Parallel.h"
#include "PictureFile.h"
#include "TimedDrawing.h"
#include "VorlaneCommand.h"
#include "Widget.h"

#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sched.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <functional>
#include <string>

using namespace Vorlane;
using namespace VorlaneHardeningTest;

namespace {

const QRgb Blue = qRgb(0, 0, 255);
const QRgb Secret = qRgb(0, 255, 0); // the colour of a file no picture may read

QImage Solid(int width, int height, QRgb color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QByteArray Gzip(const QByteArray& text, int repeat = 1)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out;
    char chunk[1 << 16];
    for (int i = 0; i < repeat; ++i) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
        stream.avail_in = uInt(text.size());
        const int flush = i + 1 == repeat ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(chunk);
            stream.avail_out = sizeof chunk;
            deflate(&stream, flush);
            out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// A 20 x 20 document: a blue square, then an <image> over all of it that names `reference`.
QByteArray SvgWithImage(const QString& reference, const QString& attribute = "xlink:href")
{
    return QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                          "width='20' height='20'><rect width='20' height='20' fill='blue'/>"
                          "<image width='20' height='20' %1='%2'/></svg>")
        .arg(attribute, reference)
        .toUtf8();
}

QByteArray ProgressiveJpeg()
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    EXPECT_TRUE(writer.write(Gradient(16, 16)));
    return jpeg;
}

// A progressive JPEG whose frame claims side x side: its pixels fit the budget, its pixels and
// the coefficients a progressive decode keeps do not.
QByteArray ProgressiveJpegClaiming(uint16_t side)
{
    QByteArray jpeg = ProgressiveJpeg();
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC2", 2));
    EXPECT_GT(frame, 0);
    qToBigEndian(side, reinterpret_cast<uchar*>(jpeg.data()) + frame + 5);
    qToBigEndian(side, reinterpret_cast<uchar*>(jpeg.data()) + frame + 7);
    return jpeg;
}

// A progressive JPEG whose last scan is given `extra` more times: each repeat is one more
// pass over every block, which libjpeg takes with a warning.
QByteArray JpegWithScans(int extra)
{
    QByteArray jpeg = ProgressiveJpeg();
    const qsizetype lastScan = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
    EXPECT_GT(lastScan, 0);
    const QByteArray scan = jpeg.mid(lastScan, end - lastScan);
    return jpeg.left(end) + scan.repeated(extra) + jpeg.mid(end);
}

// A 16 x 16 RLE8 bitmap whose stream holds one run of 5 pixels and then ends the picture:
// the other 251 pixels are given no value by the file. Palette entry i is (i, 255 - i, 7).
QByteArray RleBitmapEndingEarly()
{
    QByteArray palette;
    for (int i = 0; i < 256; ++i)
        palette.append(char(7)).append(char(255 - i)).append(char(i)).append('\0');
    const QByteArray pixels("\x05\x09\x00\x01", 4); // 5 x index 9, end of bitmap
    QByteArray bmp(54, '\0');
    auto* p = reinterpret_cast<uchar*>(bmp.data());
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian(uint32_t(54 + palette.size() + pixels.size()), p + 2);
    qToLittleEndian(uint32_t(54 + palette.size()), p + 10);
    qToLittleEndian(uint32_t(40), p + 14);
    qToLittleEndian(int32_t(16), p + 18);
    qToLittleEndian(int32_t(16), p + 22);
    qToLittleEndian(uint16_t(1), p + 26);
    qToLittleEndian(uint16_t(8), p + 28);
    qToLittleEndian(uint32_t(1), p + 30); // RLE8
    qToLittleEndian(uint32_t(pixels.size()), p + 34);
    qToLittleEndian(uint32_t(256), p + 46);
    return bmp + palette + pixels;
}

// A 4 x 4 PNG whose header claims width x height.
QByteArray PngClaiming(uint32_t width, uint32_t height)
{
    QByteArray png = Encode(Solid(4, 4, Blue), "png");
    qToBigEndian(width, reinterpret_cast<uchar*>(png.data()) + 16);
    qToBigEndian(height, reinterpret_cast<uchar*>(png.data()) + 20);
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.constData()) + 12, 17));
    qToBigEndian(crc, reinterpret_cast<uchar*>(png.data()) + 29);
    return png;
}

// A chunk as a PNG file holds it: length, type, data, CRC.
QByteArray PngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(uint32_t(data.size()), reinterpret_cast<uchar*>(chunk.data()));
    chunk += QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(chunk.constData()) + 4, uInt(chunk.size() - 4))),
                 reinterpret_cast<uchar*>(crc.data()));
    return chunk + crc;
}

// A blue 20 x 20 PNG with `chunks` between its header and its pixels.
QByteArray BluePngWith(const QByteArray& chunks)
{
    const QByteArray png = Encode(Solid(20, 20, Blue), "png");
    return png.left(33) + chunks + png.mid(33); // signature and IHDR: 8 + 25 bytes
}

QByteArray Deflated(const QByteArray& bytes)
{
    return qCompress(bytes, 9).mid(4); // without Qt's length prefix: a zlib stream
}

// A PNG of one colour, 8 bits a channel with alpha or without: a few hundred KB for millions
// of pixels.
QByteArray OneColourPng(uint32_t width, uint32_t height, const QByteArray& pixel)
{
    QByteArray header(13, '\0');
    qToBigEndian(width, reinterpret_cast<uchar*>(header.data()));
    qToBigEndian(height, reinterpret_cast<uchar*>(header.data()) + 4);
    header[8] = 8;
    header[9] = pixel.size() == 4 ? 6 : 2;
    const QByteArray row = QByteArray(1, '\0') + pixel.repeated(qsizetype(width));
    z_stream stream{};
    deflateInit(&stream, 9);
    QByteArray idat, out(1 << 16, '\0');
    for (uint32_t y = 0; y < height; ++y) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        stream.avail_in = uInt(row.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, y + 1 == height ? Z_FINISH : Z_NO_FLUSH);
            idat.append(out.constData(), out.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", idat)
        + PngChunk("IEND", QByteArray());
}

QString DataUri(const char* type, const QByteArray& bytes)
{
    return QStringLiteral("data:%1;base64,%2").arg(QLatin1String(type), QString::fromLatin1(bytes.toBase64()));
}

// A document whose inline image is `inner`, itself a document, `depth` times over.
QByteArray NestedSvg(QByteArray inner, int depth)
{
    for (int i = 0; i < depth; ++i)
        inner = SvgWithImage(DataUri("image/svg+xml", inner));
    return inner;
}

// A document that draws `count` copies of `element`.
QByteArray SvgOf(const QByteArray& element, int count, const QByteArray& defs = QByteArray())
{
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='20' "
           "height='20'>"
        + defs + element.repeated(count) + "</svg>";
}

// Three levels of 300 uses: 27 million rectangles from 20 KB.
QByteArray UseFanOut()
{
    const QByteArray defs = "<defs><rect id='a' width='1' height='1'/><g id='b'>"
        + QByteArray("<use xlink:href='#a'/>").repeated(300) + "</g><g id='c'>"
        + QByteArray("<use xlink:href='#b'/>").repeated(300) + "</g><g id='d'>"
        + QByteArray("<use xlink:href='#c'/>").repeated(300) + "</g></defs>";
    return SvgOf("<use xlink:href='#d'/>", 1, defs);
}

QByteArray Polyline(int points)
{
    QByteArray list;
    for (int i = 0; i < points; ++i)
        list += QByteArray::number(i % 20) + ',' + QByteArray::number(i * 7 % 20) + ' ';
    return "<polyline fill='none' stroke='black' stroke-width='3' stroke-dasharray='0.1' points='" + list + "'/>";
}

// An Apple icon whose one image is the PNG file `png`.
QByteArray AppleIconHolding(const QByteArray& png)
{
    QByteArray entry = "ic07" + QByteArray(4, '\0') + png;
    qToBigEndian(uint32_t(entry.size()), reinterpret_cast<uchar*>(entry.data()) + 4);
    QByteArray icon = "icns" + QByteArray(4, '\0') + entry;
    qToBigEndian(uint32_t(icon.size()), reinterpret_cast<uchar*>(icon.data()) + 4);
    return icon;
}

// An icon whose one image is the PNG file `png`.
QByteArray IconHolding(const QByteArray& png)
{
    QByteArray icon(22, '\0');
    auto* p = reinterpret_cast<uchar*>(icon.data());
    qToLittleEndian(uint16_t(1), p + 2);
    qToLittleEndian(uint16_t(1), p + 4);
    qToLittleEndian(uint16_t(1), p + 10);
    qToLittleEndian(uint16_t(32), p + 12);
    qToLittleEndian(uint32_t(png.size()), p + 14);
    qToLittleEndian(uint32_t(22), p + 18);
    return icon + png;
}

QByteArray ReadAllOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool MakeFifo(const QString& path)
{
    return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

struct TRow {
    const char* Name;                         // the file the user names
    std::function<bool(const QString&)> Make; // makes it at that path
    const char* Refusal;                      // what the message says; nullptr: the picture loads
};

// Files in one folder beside secret.png, a picture in the colour no output may show.
class UntrustedInput : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(WriteFile(Path("secret.png"), Encode(Solid(20, 20, Secret), "png")));
        ASSERT_TRUE(MakeFifo(Path("pipe")));
        // A relative reference is looked up from the working folder.
        OldCurrent = QDir::currentPath();
        QDir::setCurrent(Dir.path());
    }
    void TearDown() override { QDir::setCurrent(OldCurrent); }

    QString Path(const QString& name) const { return Dir.filePath(name); }

    // Runs the command in the folder, as a web form's back end would.
    using TRun = VorlaneTestSupport::RunResult;
    TRun RunVorlane(const QStringList& arguments) { return VorlaneTestSupport::RunVorlane(arguments, Dir.path()); }

    QTemporaryDir Dir;
    QString OldCurrent;
};

void ExpectPeakUnderBudget(int who)
{
    rusage usage{};
    ASSERT_EQ(getrusage(who, &usage), 0);
    const int64_t margin = int64_t(256) << 20;
    EXPECT_LT(int64_t(usage.ru_maxrss) * 1024, Vorlane::MemoryBudgetBytes + margin)
        << (who == RUSAGE_SELF ? "this process" : "the command");
}

TEST_F(UntrustedInput, ARefusedFileEndsWithOneClearMessageAndLeavesWhatWasShown)
{
    VORLANE_SKIP_WITHOUT_COMMAND();
    const auto write
        = [](const QByteArray& bytes) { return [bytes](const QString& p) { return WriteFile(p, bytes); }; };
    const auto link = [](const char* target) { return [target](const QString& p) { return QFile::link(target, p); }; };
    const auto sparseOf = [](int64_t bytes) {
        return [bytes](const QString& p) {
            QFile file(p);
            return file.open(QIODevice::WriteOnly) && file.resize(bytes);
        };
    };
    const auto sparse = sparseOf(int64_t(3) << 30);
    const QByteArray spaces(1 << 20, ' ');
    const TRow rows[] = {
        {"fifo.png", MakeFifo, "not a regular file"},
        {"zero.png", link("/dev/zero"), "not a regular file"},
        {"noise.jpg", link("/dev/urandom"), "not a regular file"},
        {"folder.png", [](const QString& p) { return QDir().mkdir(p); }, "not a regular file"},
        {"sparse.png", sparse, "too large"},
        {"sparse.svg", sparse, "too large"},
        // Within the budget, past what a document may hold: refused before it is read.
        {"sparse-1gib.svg", sparseOf(int64_t(1) << 30), "too large"},
        // 300 MiB of comment: past what a document may inflate to.
        {"bomb.svgz", write(Gzip("<svg xmlns='http://www.w3.org/2000/svg'><!--") + Gzip(spaces, 300)), "too large"},
        {"cut.svgz", write(Gzip(SvgWithImage("#x")).left(30)), "damaged"},
        {"scans.jpg", write(JpegWithScans(1200)), "too many scans"},
        {"coefficients.jpg", write(ProgressiveJpegClaiming(16384)), "too large"},
        {"screen.gif",
         write(QByteArray("GIF89a\xff\xff\xff\xff\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                          ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                          "D\x01\x00;",
                          35)),
         "too large"},
        {"large.ico", write(IconHolding(PngClaiming(40000, 40000))), "too large"},
        // libtiff's own lines must not come before (or beside) the one message.
        {"cut.tif", write(Encode(Solid(8, 8, Blue), "tiff").left(60)), "damaged"},
        // Inline images share a quarter of the budget: one too large for it, forty documents
        // of 16 MiB of pixels each, an inflation bomb; and documents nested past the depth limit.
        {"inline-large.svg", write(SvgWithImage(DataUri("image/png", PngClaiming(9000, 9000)))), "too large"},
        {"inline-forty.svg",
         write(SvgOf(("<image width='2' height='2' xlink:href='"
                      + DataUri("image/svg+xml", "<svg xmlns='http://www.w3.org/2000/svg' width='2048' height='2048'/>")
                      + "'/>")
                         .toUtf8(),
                     40)),
         "too large"},
        {"inline-bomb.svg",
         write(SvgWithImage(
             DataUri("image/svg+xml", Gzip("<svg xmlns='http://www.w3.org/2000/svg'><!--") + Gzip(spaces, 300)))),
         "too large"},
        {"deep.svg", write(NestedSvg(SvgWithImage("#x"), 5)), "too deeply nested"},
        // Drawing costs counted before anything is drawn.
        {"fan-out.svg", write(UseFanOut()), "too costly to draw"},
        {"elements.svg", write(SvgOf("<rect/>", 1000001)), "too costly to draw"},
        {"polylines.svg", write(SvgOf(Polyline(100000), 11)), "too costly to draw"},
        // Within the point limit, one self-crossing polyline dashed finely: 4.5 million dashes.
        {"dashed.svg", write(SvgOf(Polyline(100000), 1)), "too costly to draw: more than 1000000 dash segments"},
        // A text chunk that declares 2 GiB in a file of a hundred bytes is passed over, to the
        // end of the file.
        {"text.png", write(BluePngWith(QByteArray("\x7f\xff\xff\xfftEXtkey", 11))), "damaged"},
        {"text.ico", write(IconHolding(BluePngWith(QByteArray("\x7f\xff\xff\xfftEXtkey", 11)))), "damaged"},
        {"cut.ico", write(IconHolding(Encode(Solid(20, 20, Blue), "png").left(60))), "damaged"},
        // An SVG document by any other name is no raster picture: Qt's reader would draw it
        // unfiltered.
        {"document.png", write(SvgWithImage("secret.png")), "an SVG document, not a raster picture"},
    };
    ASSERT_TRUE(WriteFile(Path("out.png"), "what was there"));
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString path = Path(row.Name);
        ASSERT_TRUE(row.Make(path));

        QWidget parent;
        parent.resize(60, 50);
        auto* control = new TVorlane(&parent);
        control->SetBounds(0, 0, 40, 40);
        control->SetRotationAngle(30);
        GivePicture(*control, Gradient(9, 7));
        const TControlState before = TControlState::Of(*control);
        QString message;
        try {
            control->Picture()->LoadFromFile(path);
        } catch (const EInvalidGraphic& e) {
            message = e.Message();
        }
        EXPECT_TRUE(message.contains(path)) << qPrintable(message);
        EXPECT_TRUE(message.contains(row.Refusal)) << qPrintable(message);
        EXPECT_TRUE(TControlState::Of(*control) == before);

        const TRun run = RunVorlane({"render", row.Name, "-o", "out.png"});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Stderr.count('\n'), 1) << run.Stderr.toStdString();
        EXPECT_TRUE(run.Stderr.startsWith("vorlane: ")) << run.Stderr.toStdString();
        EXPECT_TRUE(run.Stderr.contains(row.Refusal)) << run.Stderr.toStdString();
        EXPECT_EQ(ReadAllOf(Path("out.png")), QByteArray("what was there"));
    }
    ExpectPeakUnderBudget(RUSAGE_SELF);
    ExpectPeakUnderBudget(RUSAGE_CHILDREN);
}

TEST_F(UntrustedInput, AnSvgIsDrawnFromItselfAloneWhateverItsImagesName)
{
    VORLANE_SKIP_WITHOUT_COMMAND();
    const QString secret = Path("secret.png");
    const struct {
        const char* Name;
        QByteArray Document;
    } rows[] = {
        {"relative.svg", SvgWithImage("secret.png")},
        {"absolute.svg", SvgWithImage(secret)},
        {"url.svg", SvgWithImage(QUrl::fromLocalFile(secret).toString())},
        {"svg2.svg", SvgWithImage("secret.png", "href")},
        {"prefix.svg", SvgWithImage("secret.png", "xmlns:x='http://www.w3.org/1999/xlink' x:href")},
        {"self.svg", SvgWithImage("self.svg")},
        {"fifo.svg", SvgWithImage(Path("pipe"))},
        {"fragment.svg", SvgWithImage("#secret.png")},
        {"zipped.svgz", Gzip(SvgWithImage("secret.png"))},
        // A document inline in another is filtered as the outer one, however deep (and
        // whatever kind the data: reference says it is).
        {"nested.svg", NestedSvg(SvgWithImage("secret.png"), 1)},
        {"nested-fifo.svg", NestedSvg(SvgWithImage(Path("pipe")), 1)},
        {"nested-deep.svg", NestedSvg(SvgWithImage(secret), 4)},
        {"nested-zipped.svg", SvgWithImage(DataUri("image/png", Gzip(SvgWithImage("secret.png"))))},
        // A <use> that draws what holds it: the renderer breaks the loop, and so does the count.
        {"loop.svg", SvgWithImage("#x").replace("<image", "<g id='g'><use xlink:href='#g'/></g><image")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        ASSERT_TRUE(WriteFile(Path(row.Name), row.Document));

        QWidget parent;
        parent.resize(20, 20);
        auto* control = new TVorlane(&parent);
        control->SetBounds(0, 0, 20, 20);
        control->Picture()->LoadFromFile(Path(row.Name));
        ASSERT_EQ(control->SourceBuffer().Width(), 20);
        for (const uint32_t word : WordsOf(control->SourceBuffer()))
            ASSERT_EQ(word, 0xFFFF0000u) << "opaque blue, nothing of the referenced file";

        const TRun run = RunVorlane({"render", row.Name, "-o", "out.png"});
        EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
        const QImage out(Path("out.png"));
        ASSERT_EQ(out.size(), QSize(20, 20));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(out.pixel(x, y), Blue) << x << ", " << y;
    }
}

// A TIFF with a tag libtiff does not know: libtiff warns, the picture is fine, the run quiet.
TEST_F(UntrustedInput, ATiffThatDrawsLibtiffWarningsLoadsQuietly)
{
    VORLANE_SKIP_WITHOUT_COMMAND();
    QByteArray tiff = Encode(Solid(8, 8, Blue), "tiff");
    ASSERT_TRUE(tiff.startsWith("II"));
    auto* p = reinterpret_cast<uchar*>(tiff.data());
    const uint32_t directory = qFromLittleEndian<uint32_t>(p + 4);
    const uint16_t entries = qFromLittleEndian<uint16_t>(p + directory);
    qToLittleEndian(uint16_t(65000), p + directory + 2 + 12 * (entries - 1)); // an unknown private tag
    ASSERT_TRUE(WriteFile(Path("odd.tif"), tiff));
    const TRun run = RunVorlane({"render", "odd.tif", "-o", "out.png"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Stderr, QString());
    EXPECT_EQ(QImage(Path("out.png")).pixel(4, 4), Blue);
}

TEST_F(UntrustedInput, InlineImagesAndReferencesWithinTheDocumentStillDraw)
{
    const QByteArray red = Encode(Solid(20, 20, qRgb(255, 0, 0)), "png");
    const QByteArray inlineImage = SvgWithImage("data:image/png;base64," + QString::fromLatin1(red.toBase64()));
    const QByteArray use = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                           "width='20' height='20'><defs><rect id='r' width='20' height='20' fill='red'/></defs>"
                           "<use xlink:href='#r'/></svg>";
    for (const QByteArray& document : {inlineImage, use, Gzip(use)}) {
        TPicture picture;
        const QString path = Path(document.startsWith('\x1f') ? "kept.svgz" : "kept.svg");
        ASSERT_TRUE(WriteFile(path, document));
        picture.LoadFromFile(path);
        QImage drawn(20, 20, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        QPainter painter(&drawn);
        picture.Graphic()->Draw(painter, QRect(0, 0, 20, 20));
        painter.end();
        EXPECT_EQ(drawn.pixel(10, 10), qRgb(255, 0, 0)) << path.toStdString();
    }
}

// An inline image is decoded here and handed to the renderer again: what it draws is what the
// image holds, every colour and every alpha, as a document with it inline drew before.
TEST_F(UntrustedInput, AnInlineImageDrawsItsOwnPixels)
{
    QImage translucent(20, 20, QImage::Format_ARGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            translucent.setPixel(x, y, qRgba(x * 13, y * 13, 255 - x * 6, (x + y) * 6));
    for (const char* format : {"png", "bmp", "tiff"}) {
        SCOPED_TRACE(format);
        const QImage image = QImage::fromData(Encode(translucent, format));
        ASSERT_FALSE(image.isNull());
        const QString path = Path(QStringLiteral("inline-%1.svg").arg(QLatin1String(format)));
        ASSERT_TRUE(WriteFile(path, SvgWithImage(DataUri("image/x", Encode(translucent, format)))));
        TPicture picture;
        picture.LoadFromFile(path);
        QImage drawn(20, 20, QImage::Format_RGB32), expected(20, 20, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        QPainter painter(&drawn);
        picture.Graphic()->Draw(painter, QRect(0, 0, 20, 20));
        painter.end();
        expected.fill(Blue); // the document's square, beneath the image
        painter.begin(&expected);
        painter.drawImage(QRect(0, 0, 20, 20), image);
        painter.end();
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(drawn.pixel(x, y), expected.pixel(x, y)) << x << ", " << y;
    }
}

// As a file, inline in a document, and under a name without a picture extension.
TEST_F(UntrustedInput, PixelsAnRleBitmapLeavesUndefinedArePaletteEntryZero)
{
    const QByteArray inlined = QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' "
                                              "xmlns:xlink='http://www.w3.org/1999/xlink' width='16' height='16'>"
                                              "<image width='16' height='16' xlink:href='%1'/></svg>")
                                   .arg(DataUri("image/bmp", RleBitmapEndingEarly()))
                                   .toUtf8();
    ASSERT_TRUE(WriteFile(Path("rle.bmp"), RleBitmapEndingEarly()));
    ASSERT_TRUE(WriteFile(Path("rle.svg"), inlined));
    ASSERT_TRUE(WriteFile(Path("rle.dat"), RleBitmapEndingEarly()));
    const QRgb entry0 = qRgb(0, 255, 7), entry9 = qRgb(9, 246, 7);
    const auto expectDecided = [&](const QImage& drawn) {
        ASSERT_EQ(drawn.size(), QSize(16, 16));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(drawn.pixel(x, y) | 0xFF000000u, y == 15 && x < 5 ? entry9 : entry0) << x << ", " << y;
    };
    for (const char* name : {"rle.bmp", "rle.svg"}) {
        SCOPED_TRACE(name);
        TPicture picture;
        picture.LoadFromFile(Path(name));
        QImage drawn(16, 16, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        QPainter painter(&drawn);
        picture.Graphic()->Draw(painter, QRect(0, 0, 16, 16));
        painter.end();
        expectDecided(drawn);

        const TRun run = RunVorlane({"render", name, "-o", "out.png"});
        EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
        expectDecided(QImage(Path("out.png")));
    }
    Vorlane::Widget view;
    ASSERT_TRUE(view.load(Path("rle.dat"))) << view.errorString().toStdString();
    expectDecided(view.image());
}

// Whatever a file is named, the library reads it itself: a FIFO or a device is refused at once,
// a document is filtered, and the kind comes from the content.
TEST_F(UntrustedInput, ANameWithoutAPictureExtensionIsReadAsOneWithIt)
{
    ASSERT_TRUE(MakeFifo(Path("pipe.raw")));
    ASSERT_TRUE(QFile::link("/dev/zero", Path("zero")));
    ASSERT_TRUE(WriteFile(Path("doc.xml"), SvgWithImage("secret.png")));
    ASSERT_TRUE(WriteFile(Path("picture"), Encode(Solid(20, 20, Blue), "png")));
    const struct {
        const char* Name;
        const char* Refusal; // nullptr: the picture loads, all blue
    } rows[] = {
        {"pipe.raw", "not a regular file"},
        {"zero", "not a regular file"},
        {"doc.xml", nullptr},
        {"picture", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString path = Path(row.Name);
        Vorlane::Widget view;
        const bool loaded = view.load(path);
        // The QML item reads on Qt's thread pool through the same call.
        const PictureFile read = PictureFile::read(path);
        if (row.Refusal) {
            EXPECT_FALSE(loaded);
            EXPECT_TRUE(view.errorString().contains(row.Refusal)) << view.errorString().toStdString();
            EXPECT_TRUE(read.errorString().contains(row.Refusal)) << read.errorString().toStdString();
            continue;
        }
        ASSERT_TRUE(loaded) << view.errorString().toStdString();
        EXPECT_EQ(read.errorString(), QString());
        const QImage image = view.image().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(20, 20));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(image.pixel(x, y), Blue) << x << ", " << y;
    }
}

// Text, compressed text and chunks of any declared size cost nothing: they are not read, in a
// PNG file or in a PNG inside an icon, ours or Qt's reader's.
TEST_F(UntrustedInput, APngsAncillaryChunksAreNotRead)
{
    // 1,000 zTXt chunks of 7.9 MB each (inflated) in a file of 7.7 MB.
    const QByteArray text = PngChunk("zTXt", QByteArray("key\0\0", 5) + Deflated(QByteArray(7900000, ' ')));
    const struct {
        const char* Name;
        QByteArray File;
    } rows[] = {
        {"ztxt.png", BluePngWith(text.repeated(1000))},
        {"ztxt.ico", IconHolding(BluePngWith(text.repeated(1000)))},
        {"ztxt.icns", AppleIconHolding(BluePngWith(text.repeated(1000)))},
        {"itxt.png",
         BluePngWith(PngChunk("iTXt", QByteArray("key\0\1\0\0\0", 8) + Deflated(QByteArray(1 << 24, 'x'))))},
        {"iccp.png", BluePngWith(PngChunk("iCCP", QByteArray("icc\0\0", 5) + Deflated(QByteArray(1 << 24, 'x'))))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        ASSERT_TRUE(WriteFile(Path(row.Name), row.File));
        TPicture picture;
        picture.LoadFromFile(Path(row.Name));
        if (auto* icon = dynamic_cast<TIcon*>(picture.Graphic()))
            icon->Handle(); // an icon tells its own size once it is drawn
        ASSERT_EQ(picture.Width(), 20);
        const TRun run = RunVorlane({"render", row.Name, "-o", "out.png"});
        EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
        EXPECT_EQ(QImage(Path("out.png")).pixel(10, 10), Blue);
    }
    ExpectPeakUnderBudget(RUSAGE_SELF);
    ExpectPeakUnderBudget(RUSAGE_CHILDREN);
}

// Within every count, a document of 20,000 fills of 4000 x 4000 pixels would draw for minutes:
// the drawing stops once past its time (10 s for the command; a short one set here for the
// control), the run fails with the time in its message, and the old output stays.
TEST_F(UntrustedInput, ADrawingThatRunsPastItsTimeIsStoppedAndRefused)
{
    VORLANE_SKIP_WITHOUT_COMMAND();
    const QByteArray fill = "<rect width='4000' height='4000' fill='#0a0' fill-opacity='0.5'/>";
    ASSERT_TRUE(WriteFile(Path("slow.svg"),
                          "<svg xmlns='http://www.w3.org/2000/svg' width='4000' height='4000'>" + fill.repeated(20000)
                              + "</svg>"));
    ASSERT_TRUE(WriteFile(Path("out.png"), "what was there"));
    const TRun run = RunVorlane({"render", "slow.svg", "-o", "out.png"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Stderr, "vorlane: Picture file \"slow.svg\" took longer than 10 s to draw\n");
    EXPECT_EQ(ReadAllOf(Path("out.png")), QByteArray("what was there"));

    SetSvgDrawingTime(std::chrono::milliseconds(100));
    QWidget parent;
    parent.resize(60, 50);
    auto* control = new TVorlane(&parent);
    control->SetBounds(0, 0, 40, 40);
    GivePicture(*control, Gradient(9, 7));
    QString message;
    try {
        control->Picture()->LoadFromFile(Path("slow.svg"));
    } catch (const EInvalidGraphic& e) {
        message = e.Message();
    }
    SetSvgDrawingTime(std::chrono::milliseconds(0));
    EXPECT_EQ(message, QStringLiteral("Picture file \"%1\" took longer than 0.1 s to draw").arg(Path("slow.svg")));
    EXPECT_TRUE(control->SourceBuffer().IsEmpty()) << "nothing of a drawing cut short is shown";
    ExpectPeakUnderBudget(RUSAGE_SELF);
    ExpectPeakUnderBudget(RUSAGE_CHILDREN);
}

// The peak of one load and render is the budget with the allowance: the picture as read, its
// captures and its buffers count together. A picture that fills the budget alone (16384 x 16384
// from an 800 KB file) leaves no room for its capture and is refused before the capture takes
// memory; one that fits is turned and written. Peaks, of the command: the refused one within
// the budget and the allowance; the 8192 x 8192 one turned by 30 degrees with 8 bytes a client
// pixel on top for the output (11191 x 11191, the turned box).
TEST_F(UntrustedInput, ThePictureItsCapturesAndItsBuffersShareOneBudget)
{
    VORLANE_SKIP_WITHOUT_COMMAND();
    using Vorlane::MemoryBudgetBytes;
    using Vorlane::WorkAllowanceBytes;
    const QByteArray large = OneColourPng(16384, 16384, QByteArray("\x30\x80\xc0", 3));
    ASSERT_LT(large.size(), 1 << 20);
    ASSERT_TRUE(WriteFile(Path("large.png"), large));
    ASSERT_TRUE(WriteFile(Path("out.png"), "what was there"));
    const TRun refused = RunVorlane({"render", "large.png", "-o", "out.png"});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_EQ(refused.Stderr,
              "vorlane: large.png: the source buffer, 16384 x 16384 pixels, needs 1024 MiB, beside the 1024 MiB "
              "that the picture and its other buffers hold: over the memory budget of 1024 MiB\n");
    EXPECT_EQ(ReadAllOf(Path("out.png")), QByteArray("what was there"));
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(int64_t(usage.ru_maxrss) * 1024, MemoryBudgetBytes + WorkAllowanceBytes + SanitizerBytes);

    {
        QWidget parent;
        parent.resize(60, 50);
        auto* control = new TVorlane(&parent);
        control->SetBounds(0, 0, 40, 40);
        const uint64_t before = Vorlane::LastRefusedAllocation().Count;
        control->Picture()->LoadFromFile(Path("large.png"));
        EXPECT_EQ(control->Picture()->Width(), 16384);
        EXPECT_TRUE(control->SourceBuffer().IsEmpty());
        const Vorlane::RefusedAllocation refusal = Vorlane::LastRefusedAllocation();
        EXPECT_GT(refusal.Count, before);
        EXPECT_TRUE(refusal.OverBudget);
        EXPECT_EQ(refusal.HeldBytes, MemoryBudgetBytes) << "the picture as read";
        ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
        EXPECT_LT(int64_t(usage.ru_maxrss) * 1024, MemoryBudgetBytes + WorkAllowanceBytes + SanitizerBytes);
    }

    ASSERT_TRUE(WriteFile(Path("photo.png"), OneColourPng(8192, 8192, QByteArray("\x30\x80\xc0\x80", 4))));
    const TRun turned = RunVorlane({"render", "photo.png", "-o", "out.png", "--angle", "30"});
    EXPECT_EQ(turned.ExitCode, 0) << turned.Stderr.toStdString();
    EXPECT_EQ(QImageReader(Path("out.png")).size(), QSize(11191, 11191));
    // The widget turns only what it shows: at 45 degrees too, where the whole turned box would
    // take the total past the budget, it shows the picture as at 30.
    {
        Vorlane::Widget view;
        view.resize(300, 200);
        view.setCentered(true);
        const auto centre = [&view] {
            QImage shown(view.size(), QImage::Format_RGB32);
            shown.fill(Qt::black);
            view.render(&shown);
            return shown.pixel(150, 100);
        };
        const QRgb empty = centre();
        ASSERT_TRUE(view.load(Path("photo.png"))) << view.errorString().toStdString();
        view.setAngle(30);
        const QRgb at30 = centre();
        view.setAngle(45);
        EXPECT_NE(at30, empty);
        EXPECT_EQ(centre(), at30);
        EXPECT_EQ(view.errorString(), QString());
    }
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(int64_t(usage.ru_maxrss) * 1024,
              MemoryBudgetBytes + WorkAllowanceBytes + SanitizerBytes + int64_t(11191) * 11191 * 8);
}

} // namespace

namespace {

// A process limit leaves the command fewer threads than it would start: it runs on what it
// gets. The limit holds for a user other than root and counts all that user's threads, so the
// command runs as a user of its own that nothing else runs as (another run of this test
// included).
TEST(UntrustedLimits, A4000x3000PictureRendersUnderEveryThreadLimit)
{
    VORLANE_SKIP_WITHOUT_COMMAND();
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the command as another user under a process limit";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString in = dir.filePath("photo.bmp");
    ASSERT_TRUE(WriteFile(in, Encode(Gradient(4000, 3000), "bmp")));
    const uid_t user = uid_t(60000 + getpid() % 5000);
    const QString command = CommandForAnyUser(dir.path());
    ASSERT_FALSE(command.isEmpty());
    const QByteArray exe = QFile::encodeName(command), libraries = QFile::encodeName(dir.path() + "/bin");
    QByteArray first;
    for (const int limit : {1, 2, 3, 5, 9, 17, 28}) {
        SCOPED_TRACE(limit);
        const QString out = dir.filePath(QStringLiteral("out%1.png").arg(limit));
        const pid_t child = fork();
        if (child == 0) {
            const rlimit threads{rlim_t(limit), rlim_t(limit)};
            if (setgid(user) != 0 || setuid(user) != 0 || setrlimit(RLIMIT_NPROC, &threads) != 0)
                _exit(126);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("LD_LIBRARY_PATH", libraries.constData(), 1);
            // The leak check of a sanitized build stops the program from a thread of its own at
            // exit, which a limit of one refuses.
            if (const char* asan = getenv("ASAN_OPTIONS"); asan && limit == 1)
                setenv("ASAN_OPTIONS", (std::string(asan) + ":detect_leaks=0").c_str(), 1);
            if (access(exe.constData(), X_OK) != 0)
                _exit(125);
            const QByteArray input = QFile::encodeName(in), output = QFile::encodeName(out);
            execl(exe.constData(), exe.constData(), "render", input.constData(), "-o", output.constData(), "--angle",
                  "30", static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        pid_t done = 0;
        for (int waited = 0; waited < 1200 && (done = waitpid(child, &status, WNOHANG)) == 0; ++waited)
            usleep(100000);
        if (done == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "still running after two minutes";
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 125)
            GTEST_SKIP() << "another user cannot enter " << qPrintable(dir.path())
                         << "; set TMPDIR to a folder every user may enter";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // Every limit gives the same pixels.
        const QByteArray pixels = ReadAllOf(out);
        EXPECT_FALSE(pixels.isEmpty());
        if (first.isEmpty())
            first = pixels;
        EXPECT_EQ(pixels, first);
    }
}

TEST(UntrustedLimits, TheKernelThreadsFollowTheCoresTheProcessMayUse)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "one core only";
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    Vorlane::SetKernelThreadCount(0); // every core: the ones this process may use
    const int counted = Vorlane::KernelThreadCount();
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    Vorlane::SetKernelThreadCount(0);
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(Vorlane::KernelThreadCount(), CPU_COUNT(&all));
}

} // namespace
