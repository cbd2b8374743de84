/*
 * Checks what pictures put on a surface when they draw: keyed colours, blended icon alpha, an SVG
 * document's own shapes, and the palette handles of indexed images. A test builds its image in
 * memory, writes it to a temporary folder, loads it through TPicture and then inspects the graphic
 * the picture holds. Drawing is judged by capturing the graphic over red and again over blue,
 * since an undrawn pixel takes the background in both captures while an opaque one stays the same.
 * The tests share no pictures, just the folder, which init() must have created before a path is
 * built.
 */
#include "Bitmap.h"
#include "Icon.h"
#include "Metafile.h"
#include "Picture.h"
#include "RasterImage.h"
#include "TestFixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Vorlane;

class GraphicDrawTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void transparentBitmapLeavesItsKeyColourUndrawn();
    void rasterImageKeysLikeABitmap();
    void iconAlphaIsBlendedAndItsSizeWaitsForTheHandle();
    void metafileDrawsOnlyWhatTheDocumentPaints();
    void paletteOnlyForIndexedPictures();

private:
    std::unique_ptr<QTemporaryDir> FDir;
};

// Qt Test calls this before every test function, so a test starts with an empty folder. Assigning
// the new folder destroys the previous QTemporaryDir, which deletes its files. If the check fails,
// the test function is not run.
void GraphicDrawTest::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
}

namespace {

// Red sits in the high byte here, as in a QRgb without its alpha. TColor has the opposite order,
// with red in the low byte, so these values must not be swapped for clRed and clBlue.
constexpr uint32_t Red = 0xFF0000, Blue = 0x0000FF;

// A 4 x 3 picture: green (the key) along the bottom row and at (2, 0), other colours elsewhere.
QImage KeyedPicture()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    image.setPixel(0, 0, qRgb(255, 255, 255));
    image.setPixel(1, 0, qRgb(0, 0, 0));
    image.setPixel(3, 0, qRgb(12, 34, 56));
    // Red rises by one per column, 90 to 93, so a row drawn one pixel sideways would not match.
    for (int x = 0; x < 4; ++x)
        image.setPixel(x, 1, qRgb(90 + x, 80, 70));
    return image;
}

// Checks the captures of a keyed picture: key pixels show the background, the rest their colour.
void CheckKeyed(TGraphic* graphic, const QImage& picture, bool transparent)
{
    // One capture would not be enough: a pixel wrongly painted red looks undrawn over red, and the
    // blue capture tells the two apart.
    const QImage overRed = CaptureOver(graphic, clRed);
    const QImage overBlue = CaptureOver(graphic, clBlue);
    // The key is the bottom-left pixel, (0, 2) in the 4 x 3 picture. A test picture therefore
    // needs its key colour in that corner.
    const QRgb key = picture.pixel(0, picture.height() - 1);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const uint32_t own = picture.pixel(x, y) & 0xFFFFFF;
            // Without transparency the key pixels must show their own green, so the same loop
            // serves both states. A failed comparison leaves just this helper; the calling test
            // runs on but is still recorded as failed.
            const bool undrawn = transparent && picture.pixel(x, y) == key;
            QCOMPARE(Bgr(overRed, x, y), undrawn ? Red : own);
            QCOMPARE(Bgr(overBlue, x, y), undrawn ? Blue : own);
        }
}

} // namespace

void GraphicDrawTest::transparentBitmapLeavesItsKeyColourUndrawn()
{
    const QImage picture = KeyedPicture();
    const QString path = FDir->filePath("keyed.bmp");
    QVERIFY(WriteFile(path, Encode(picture, "bmp")));
    TPicture holder;
    holder.LoadFromFile(path);
    auto* bitmap = dynamic_cast<TBitmap*>(holder.Graphic());
    QVERIFY(bitmap);
    QCOMPARE(bitmap->TransparentColor(), TColor(0x1EC80A)); // red 10, green 200, blue 30

    // Checked before the switch is set, which also shows that a freshly loaded bitmap draws its
    // key colour.
    CheckKeyed(bitmap, picture, false);
    bitmap->SetTransparent(true);
    CheckKeyed(bitmap, picture, true);
}

void GraphicDrawTest::rasterImageKeysLikeABitmap()
{
    // PNG is lossless, so the key colour survives encoding exactly and the pixels can be compared
    // without a tolerance.
    const QImage picture = KeyedPicture();
    const QString path = FDir->filePath("keyed.png");
    QVERIFY(WriteFile(path, Encode(picture, "png")));
    TPicture holder;
    holder.LoadFromFile(path);
    QVERIFY(dynamic_cast<TRasterImage*>(holder.Graphic()));
    holder.Graphic()->SetTransparent(true);
    CheckKeyed(holder.Graphic(), picture, true);
}

// Two images in the file, the small one first: the 48 x 48 one is kept with its alpha. Opaque
// pixels come out the same over both backgrounds, clear ones leave the background exactly, and a
// half-covered one lies between.
void GraphicDrawTest::iconAlphaIsBlendedAndItsSizeWaitsForTheHandle()
{
    QImage small(16, 16, QImage::Format_ARGB32);
    small.fill(qRgba(0, 0, 0, 255));
    QImage large(48, 48, QImage::Format_ARGB32);
    large.fill(qRgba(0, 0, 0, 0));
    for (int y = 8; y < 40; ++y)
        for (int x = 8; x < 40; ++x)
            large.setPixel(x, y, qRgba(20, 120, 220, 255));
    // Lies above the opaque square, which spans 8 to 39 both ways, so its surroundings are clear.
    large.setPixel(20, 4, qRgba(255, 255, 255, 128));
    const QString path = FDir->filePath("two.ico");
    QVERIFY(WriteFile(path, MakeIco({small, large})));

    TPicture holder;
    holder.LoadFromFile(path);
    auto* icon = dynamic_cast<TIcon*>(holder.Graphic());
    QVERIFY(icon);
    // The order matters: until Handle() is called the picture reports the standard icon size, and
    // the real 48 x 48 appears afterwards.
    QCOMPARE(holder.Width(), StandardIconSize);
    QCOMPARE(holder.Height(), StandardIconSize);
    QVERIFY(icon->Handle() != 0);
    QCOMPARE(holder.Width(), 48);
    QCOMPARE(holder.Height(), 48);

    const QImage overRed = CaptureOver(icon, clRed);
    const QImage overBlue = CaptureOver(icon, clBlue);
    QCOMPARE(Bgr(overRed, 10, 10), 0x1478DCu);
    QCOMPARE(Bgr(overBlue, 10, 10), 0x1478DCu);
    QCOMPARE(Bgr(overRed, 2, 2), Red);
    QCOMPARE(Bgr(overBlue, 45, 45), Blue);
    // White at alpha 128 over red keeps red at 255 and lifts blue from 0 to about 255 x 128 / 255
    // = 128; over blue the roles swap. The range 126 to 129 leaves room for rounding in the blend.
    const uint32_t halfRed = Bgr(overRed, 20, 4), halfBlue = Bgr(overBlue, 20, 4);
    QCOMPARE(halfRed >> 16, 255u);
    QVERIFY((halfRed & 0xFF) >= 126 && (halfRed & 0xFF) <= 129);
    QCOMPARE(halfBlue & 0xFF, 255u);
    QVERIFY((halfBlue >> 16) >= 126 && (halfBlue >> 16) <= 129);
}

void GraphicDrawTest::metafileDrawsOnlyWhatTheDocumentPaints()
{
    // The width of 30.4 must come out as 30 pixels, and the second rectangle runs from 20 to 60,
    // well past the right edge, to show that the drawing is cut there.
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='30.4' height='20'>"
                           "<rect x='5' y='4' width='10' height='8' fill='#102030'/>"
                           "<rect x='20' y='4' width='40' height='8' fill='#405060'/></svg>";
    const QString path = FDir->filePath("shape.svg");
    QVERIFY(WriteFile(path, svg));
    TPicture holder;
    holder.LoadFromFile(path);
    QVERIFY(dynamic_cast<TMetafile*>(holder.Graphic()));
    QCOMPARE(holder.Width(), 30);
    QCOMPARE(holder.Height(), 20);

    // Drawn at an offset onto a larger surface: nothing outside the document's own bounds.
    TBitmap surface;
    surface.Canvas()->Brush()->SetColor(clRed);
    surface.SetWidth(40);
    surface.SetHeight(24);
    // Filled after both sizes are set, so that the clip rectangle covers the whole 40 x 24
    // surface.
    surface.Canvas()->FillRect(surface.Canvas()->ClipRect());
    surface.Canvas()->Draw(2, 2, holder.Graphic());
    // With the offset of 2, surface column 32 is document column 30, the first one outside, and
    // column 30 is document column 28, inside the second rectangle.
    QCOMPARE(surface.Image().pixel(32, 8), qRgb(255, 0, 0));
    QCOMPARE(surface.Image().pixel(30, 8), qRgb(0x40, 0x50, 0x60));

    const QImage overRed = CaptureOver(holder.Graphic(), clRed);
    const QImage overBlue = CaptureOver(holder.Graphic(), clBlue);
    QCOMPARE(Bgr(overRed, 10, 8), 0x102030u);
    QCOMPARE(Bgr(overBlue, 10, 8), 0x102030u);
    // Blank places: the top-left corner, the gap between the rectangles (15 to 20), below the
    // first one, and the bottom-right corner.
    for (const QPoint& p : {QPoint(0, 0), QPoint(17, 8), QPoint(10, 15), QPoint(29, 19)}) {
        QCOMPARE(Bgr(overRed, p.x(), p.y()), Red);
        QCOMPARE(Bgr(overBlue, p.x(), p.y()), Blue);
    }
}

void GraphicDrawTest::paletteOnlyForIndexedPictures()
{
    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0)});
    // Fills with index 1, which the colour table maps to red; the bitmap must later show that red
    // at (2, 2).
    indexed.fill(1);
    const QString bmp = FDir->filePath("indexed.bmp");
    QVERIFY(WriteFile(bmp, Encode(indexed, "bmp")));
    const QString png = FDir->filePath("true.png");
    QVERIFY(WriteFile(png, Encode(KeyedPicture(), "png")));

    // A 1 x 1 GIF with a two-colour table; Qt writes no GIF files.
    const QString gif = FDir->filePath("indexed.gif");
    QVERIFY(WriteFile(
        gif, QByteArray("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02D\x01\0;", 35)));

    TPicture holder;
    holder.LoadFromFile(bmp);
    QVERIFY(holder.Graphic()->Palette() != 0);
    QVERIFY(holder.Graphic()->PaletteModified());
    QCOMPARE(dynamic_cast<TBitmap*>(holder.Graphic())->Image().pixel(2, 2), qRgb(255, 0, 0));
    // Kept as a plain number before the next load replaces the graphic, to show that the GIF
    // brings a palette handle of its own.
    const uintptr_t bmpPalette = holder.Graphic()->Palette();
    holder.LoadFromFile(gif);
    QCOMPARE(holder.Width(), 1);
    QVERIFY(holder.Graphic()->Palette() != 0 && holder.Graphic()->Palette() != bmpPalette);
    QVERIFY(holder.Graphic()->PaletteModified());
    // Loaded last into the same holder, so a palette left over from the indexed pictures would
    // show.
    holder.LoadFromFile(png);
    QCOMPARE(holder.Graphic()->Palette(), uintptr_t(0));
    QVERIFY(!holder.Graphic()->PaletteModified());
}

QTEST_MAIN(GraphicDrawTest)
#include "GraphicDrawTest.moc"
