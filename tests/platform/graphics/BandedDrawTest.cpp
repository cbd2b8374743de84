#include "BandedDraw.h"
#include "BufferImage.h"
#include "ColorConversion.h"
#include "WhiteFill.h"
#include "Bitmap.h"
#include "Color.h"
#include "Icon.h"
#include "RasterImage.h"
#include "TestFixtures.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <random>

using namespace Vorlane;

// Painting a bitmap's canvas in bands, the white of a new bitmap and the 24-bit conversion must
// give the bytes of one painter on the whole image and of Qt's own fill and conversion.
class BandedDrawTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void capturesMatchOnePainter();
    void offsetDrawsAndPartFillsMatchOnePainter();
    void loadedIconMatchesOnePainter();
    void fillAndConversionMatchQt();
    void premultipliedImageIsRoundedPerPixel();
};

namespace {

using Rng = std::mt19937;

int Pick(Rng& rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// Alpha all 0, all 255, 0 and 255 in blocks, or anything; colours random. A small palette of
// colours now and then, so a keyed picture has many key pixels.
QImage RandomPicture(Rng& rng, int w, int h, QImage::Format format)
{
    QImage image(w, h, QImage::Format_ARGB32);
    const int alphaMode = Pick(rng, 0, 3);
    const bool fewColours = Pick(rng, 0, 1) == 1;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            uint32_t a = 0;
            switch (alphaMode) {
            case 0: a = 0; break;
            case 1: a = 255; break;
            case 2: a = ((x / 3 + y / 2) % 2) ? 255 : 0; break;
            default: a = rng() & 0xFF; break;
            }
            const uint32_t rgb = fewColours ? (rng() % 3) * 0x405080u : (rng() & 0xFFFFFF);
            row[x] = a << 24 | rgb;
        }
    }
    return format == QImage::Format_ARGB32 ? image : image.convertToFormat(format);
}

// A graphic of the picture, of one of the image-backed kinds, keyed or not.
std::unique_ptr<TGraphic> RandomGraphic(Rng& rng, int w, int h, QString& what)
{
    const int kind = Pick(rng, 0, 5);
    const bool keyed = Pick(rng, 0, 1) == 1;
    std::unique_ptr<TGraphic> graphic;
    switch (kind) {
    case 0:
    case 1: {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetImage(RandomPicture(rng, w, h, kind == 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32));
        graphic = std::move(bitmap);
        break;
    }
    case 2: {
        // pf32bit with whatever lies in the fourth byte, and pf24bit.
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetImage(RandomPicture(rng, w, h, QImage::Format_ARGB32));
        bitmap->SetPixelFormat(Pick(rng, 0, 1) ? TBitmap::pf32bit : TBitmap::pf24bit);
        graphic = std::move(bitmap);
        break;
    }
    case 3:
    case 4: {
        auto raster = std::make_unique<TRasterImage>();
        raster->SetImage(RandomPicture(rng, w, h, kind == 3 ? QImage::Format_ARGB32 : QImage::Format_RGB32));
        graphic = std::move(raster);
        break;
    }
    default: {
        auto icon = std::make_unique<TIcon>();
        icon->SetImage(RandomPicture(rng, w, h, QImage::Format_ARGB32));
        graphic = std::move(icon);
        break;
    }
    }
    graphic->SetTransparent(keyed);
    what = QStringLiteral("kind %1 keyed %2 %3 x %4").arg(kind).arg(keyed).arg(w).arg(h);
    return graphic;
}

// The capture in its reference form: one painter on the whole fresh white image (or on a copy of
// the surface given), Qt's conversion.
QImage OnePainterCapture(TGraphic* graphic, TColor background, int w, int h, const QRect& fill, const QPoint& at,
                         const QImage& surface = QImage())
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!surface.isNull())
        image = surface.copy();
    {
        QPainter painter(&image);
        painter.fillRect(fill, QBrush(ToQColor(background), Qt::SolidPattern));
        graphic->Draw(painter, QRect(at, QSize(graphic->Width(), graphic->Height())));
    }
    return image.convertToFormat(QImage::Format_BGR888);
}

// The same steps through the bitmap and its canvas, which band them.
QImage CanvasCapture(TGraphic* graphic, TColor background, int w, int h, const QRect& fill, const QPoint& at,
                     const QImage& surface = QImage())
{
    TBitmap bitmap;
    bitmap.Canvas()->Brush()->SetColor(background);
    if (surface.isNull())
        bitmap.SetSize(w, h);
    else
        bitmap.SetImage(surface);
    bitmap.Canvas()->FillRect(TRect::From(fill));
    bitmap.Canvas()->Draw(at.x(), at.y(), graphic);
    bitmap.SetPixelFormat(TBitmap::pf24bit);
    return bitmap.Image().copy();
}

// The pixels' bytes equal, row by row (padding is no pixel).
bool SamePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    const size_t bytes = size_t(a.width()) * size_t(a.depth() / 8);
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), bytes) != 0)
            return false;
    return true;
}

int RandomSide(Rng& rng)
{
    switch (Pick(rng, 0, 4)) {
    case 0: return 1;
    case 1: return Pick(rng, 2, 5);
    default: return Pick(rng, 1, 90);
    }
}

} // namespace

void BandedDrawTest::init()
{
    // Bands of a single row from the smallest picture on, so every case here splits.
    BandedDraw::SetBanding(true, 1, 1);
}

void BandedDrawTest::cleanup()
{
    BandedDraw::SetBanding(true);
}

void BandedDrawTest::capturesMatchOnePainter()
{
    Rng rng(20261222);
    const TColor backgrounds[] = {clRed, clBlue, clWhite, clBlack, TColor(0x123456)};
    for (int i = 0; i < 400; ++i) {
        const int w = RandomSide(rng);
        const int h = i % 50 == 0 ? 1 : RandomSide(rng);
        QString what;
        const std::unique_ptr<TGraphic> graphic = RandomGraphic(rng, w, h, what);
        const TColor background = backgrounds[Pick(rng, 0, 4)];
        const QRect whole(0, 0, w, h);
        const QImage expected = OnePainterCapture(graphic.get(), background, w, h, whole, QPoint(0, 0));
        QVERIFY2(SamePixels(CanvasCapture(graphic.get(), background, w, h, whole, QPoint(0, 0)), expected),
                 qPrintable(what));
    }
    // The size the control captures at splits with the default bands.
    BandedDraw::SetBanding(true);
    for (int i = 0; i < 6; ++i) {
        const int w = Pick(rng, 300, 700), h = Pick(rng, 200, 500);
        QString what;
        const std::unique_ptr<TGraphic> graphic = RandomGraphic(rng, w, h, what);
        const QRect whole(0, 0, w, h);
        QVERIFY2(SamePixels(CanvasCapture(graphic.get(), clRed, w, h, whole, QPoint(0, 0)),
                            OnePainterCapture(graphic.get(), clRed, w, h, whole, QPoint(0, 0))),
                 qPrintable(what));
    }
}

void BandedDrawTest::offsetDrawsAndPartFillsMatchOnePainter()
{
    Rng rng(7);
    for (int i = 0; i < 200; ++i) {
        const int w = RandomSide(rng), h = RandomSide(rng);
        QString what;
        const std::unique_ptr<TGraphic> graphic = RandomGraphic(rng, RandomSide(rng), RandomSide(rng), what);
        // Partly outside, wholly outside, or inside the surface.
        const QRect fill(Pick(rng, -10, w), Pick(rng, -10, h), Pick(rng, 0, w + 10), Pick(rng, 0, h + 10));
        const QPoint at(Pick(rng, -graphic->Width() - 2, w + 2), Pick(rng, -graphic->Height() - 2, h + 2));
        // A fresh bitmap, or one holding a picture with or without alpha.
        QImage surface;
        if (i % 3 != 0)
            surface = RandomPicture(rng, w, h, i % 3 == 1 ? QImage::Format_RGB32 : QImage::Format_ARGB32);
        QVERIFY2(SamePixels(CanvasCapture(graphic.get(), clBlue, w, h, fill, at, surface),
                            OnePainterCapture(graphic.get(), clBlue, w, h, fill, at, surface)),
                 qPrintable(what));
    }
}

void BandedDrawTest::loadedIconMatchesOnePainter()
{
    // A loaded icon reports its standard size until drawing fetches its handle; both forms read
    // the size first, then draw at the real one.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Rng rng(3);
    const QString path = dir.filePath("a.ico");
    QVERIFY(WriteFile(path, MakeIco({RandomPicture(rng, 48, 40, QImage::Format_ARGB32)})));
    TIcon banded, reference;
    banded.LoadFromFile(path);
    reference.LoadFromFile(path);
    const QImage got = CanvasCapture(&banded, clRed, 48, 40, QRect(0, 0, 48, 40), QPoint(0, 0));
    const QImage expected = OnePainterCapture(&reference, clRed, 48, 40, QRect(0, 0, 48, 40), QPoint(0, 0));
    QCOMPARE(banded.Width(), 48);
    QVERIFY(SamePixels(got, expected));
}

void BandedDrawTest::fillAndConversionMatchQt()
{
    Rng rng(11);
    for (int i = 0; i < 100; ++i) {
        const int w = RandomSide(rng), h = RandomSide(rng);
        // RGB32 with anything in the fourth byte, as pf32bit may hold.
        QImage words(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<uint32_t*>(words.scanLine(y))[x] = rng();
        QVERIFY(SamePixels(BandedDraw::Rgb32ToBgr888(words), words.convertToFormat(QImage::Format_BGR888)));

        for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_BGR888}) {
            QImage ours(w, h, format), qts(w, h, format);
            ours.fill(Qt::black);
            BandedDraw::FillWhite(ours);
            qts.fill(Qt::white);
            QVERIFY(SamePixels(ours, qts));
        }
    }
}

// Every channel value at every alpha, then buffers of many shapes (rows shared out over the
// threads, top row first), against (c * a + 127) / 255 worked out pixel by pixel.
void BandedDrawTest::premultipliedImageIsRoundedPerPixel()
{
    const auto expect = [](PixelWord p) {
        const unsigned a = AlphaOf(p);
        return qRgba((RedOf(p) * a + 127) / 255, (GreenOf(p) * a + 127) / 255, (BlueOf(p) * a + 127) / 255, a);
    };
    const auto check = [&](const PixelBuffer& buffer) {
        const QImage image = BufferToPremultipliedImage(buffer);
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(image.size(), QSize(buffer.Width(), buffer.Height()));
        for (int y = 0; y < buffer.Height(); ++y)
            for (int x = 0; x < buffer.Width(); ++x)
                QCOMPARE(image.pixel(x, y), expect(buffer.RowWords(y)[x]));
    };

    PixelBuffer every = PixelBuffer::Allocate(256, 256, false);
    QVERIFY(!every.IsEmpty());
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
            every.RowWords(a)[c] = MakePixel(uint8_t(c), uint8_t(255 - c), uint8_t(c ^ a), uint8_t(a));
    check(every);

    Rng rng(12);
    for (int i = 0; i < 60; ++i) {
        const int w = RandomSide(rng), h = i == 0 ? 1000 : RandomSide(rng);
        PixelBuffer buffer = PixelBuffer::Allocate(w, h, false);
        QVERIFY(!buffer.IsEmpty());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                buffer.RowWords(y)[x] = rng() % 3 == 0 ? (rng() | 0xFF000000u) : PixelWord(rng());
        check(buffer);
    }
    QVERIFY(BufferToPremultipliedImage(PixelBuffer()).isNull());
}

QTEST_MAIN(BandedDrawTest)
#include "BandedDrawTest.moc"
