/*
 * Checks colour values, their names, and the pixels that drawing leaves in bitmaps and images. The
 * tests draw through a TCanvas, either a bitmap's own or one attached to a QPainter, and read the
 * result back as exact pixels or as the raw bytes of a scan line. A TColor keeps red in its lowest
 * byte while QRgb keeps blue there, so the same colour reads reversed in the two notations.
 */
#include "Bitmap.h"
#include "Canvas.h"
#include "Color.h"
#include "ColorNames.h"
#include "Exception.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPicture>
#include <QTest>

using namespace Vorlane;

class ColorCanvasTest : public QObject
{
    Q_OBJECT

private slots:
    void colorToRgbResolvesSystemColoursFromThePalette();
    void colourNamesRoundTrip_data();
    void colourNamesRoundTrip();
    void scanLineByteOrder_data();
    void scanLineByteOrder();
    void resizeKeepsPixelsAndScanLineChecksItsRow();
    void rectangleOutlinesAndFills();
    void copyRectReadsThePaintersImage();
    void copyRectFallsBackToTheBackgroundReader();
    void drawOfAPf32BitmapIgnoresTheFourthByte();
};

void ColorCanvasTest::colorToRgbResolvesSystemColoursFromThePalette()
{
    const QPalette saved = QGuiApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Button, QColor(1, 2, 3));
    palette.setColor(QPalette::Base, QColor(250, 251, 252));
    QGuiApplication::setPalette(palette);

    // As an unsigned 32-bit value this is 0xFF00000F: a top byte of 0xFF marks a system colour and
    // the low part, 15, is its index.
    QCOMPARE(clBtnFace, -16777201);
    // The palette's Button colour (1, 2, 3) comes back with blue in the high byte and red in the
    // low one, hence 0x030201. In the next line Base (250, 251, 252) is FA, FB, FC in hex and
    // gives 0xFCFBFA.
    QCOMPARE(ColorToRGB(clBtnFace), 0x030201);
    QCOMPARE(ColorToRGB(clWindow), 0xFCFBFA);
    QCOMPARE(ColorToRGB(clRed), 0x0000FF);
    QCOMPARE(ColorToRGB(clBlue), 0xFF0000);
    QCOMPARE(ColorToRGB(0x123456), 0x123456);
    QCOMPARE(ToQColor(clBtnFace), QColor(1, 2, 3));
    QCOMPARE(ToQColor(clRed), QColor(255, 0, 0));
    QCOMPARE(FromQColor(QColor(0x12, 0x34, 0x56)), 0x563412);

    // The palette belongs to the whole application, so the changed colours would otherwise reach
    // the tests that run after this one.
    QGuiApplication::setPalette(saved);
}

void ColorCanvasTest::colourNamesRoundTrip_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<QString>("name");
    QTest::newRow("standard") << int(clRed) << "clRed";
    QTest::newRow("extended") << int(clMoneyGreen) << "clMoneyGreen";
    QTest::newRow("system") << int(clBtnFace) << "clBtnFace";
    QTest::newRow("system, index 30") << int(clMenuBar) << "clMenuBar";
    // A colour without a name is written as "$" and eight hex digits, and StringToColor has to
    // read that form too.
    QTest::newRow("unnamed") << 0x123456 << "$00123456";
}

void ColorCanvasTest::colourNamesRoundTrip()
{
    QFETCH(int, color);
    QFETCH(QString, name);
    QCOMPARE(ColorToString(color), name);
    // No row uses the value 0, so a conversion that reported success without writing its result
    // would fail the last comparison.
    TColor back = 0;
    QVERIFY(StringToColor(name, back));
    QCOMPARE(back, color);
}

void ColorCanvasTest::scanLineByteOrder_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("bytesPerPixel");
    QTest::newRow("pf24bit") << int(TBitmap::pf24bit) << 3;
    QTest::newRow("pf32bit") << int(TBitmap::pf32bit) << 4;
}

// Red at the top-left, green beside it, blue in the bottom row: each shows up in its own bytes,
// blue first, and rows count from the top. The image drawn before the conversion survives it.
void ColorCanvasTest::scanLineByteOrder()
{
    QFETCH(int, format);
    QFETCH(int, bytesPerPixel);

    TBitmap bitmap;
    bitmap.SetWidth(3);
    bitmap.SetHeight(2);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Brush()->SetColor(clRed);
    canvas->FillRect(Rect(0, 0, 1, 1));
    canvas->Brush()->SetColor(clLime);
    canvas->FillRect(Rect(1, 0, 2, 1));
    canvas->Brush()->SetColor(0x332211); // red 0x11, green 0x22, blue 0x33
    canvas->FillRect(Rect(0, 1, 3, 2));
    bitmap.SetPixelFormat(TBitmap::TPixelFormat(format));

    QCOMPARE(bitmap.Width(), 3);
    QCOMPARE(bitmap.Height(), 2);
    // Rows are padded to a multiple of four bytes: three pixels of 3 bytes need 9, so the stride
    // is at least 12.
    QVERIFY(bitmap.ScanLineStride() % 4 == 0);
    QVERIFY(bitmap.ScanLineStride() >= 3 * bytesPerPixel);
    const uint8_t* top = bitmap.ScanLine(0);
    const uint8_t* bottom = bitmap.ScanLine(1);
    QCOMPARE(bottom - top, bitmap.ScanLineStride());
    QCOMPARE((QList<int>{top[0], top[1], top[2]}), (QList<int>{0, 0, 255}));
    const uint8_t* second = top + bytesPerPixel;
    QCOMPARE((QList<int>{second[0], second[1], second[2]}), (QList<int>{0, 255, 0}));
    // The third pixel starts 6 bytes into the row at 3 bytes a pixel and 8 bytes in at 4. It also
    // shows that the fill reached x = 2, the last column before the exclusive right edge of 3.
    const uint8_t* last = bottom + 2 * bytesPerPixel;
    QCOMPARE((QList<int>{last[0], last[1], last[2]}), (QList<int>{0x33, 0x22, 0x11}));
}

void ColorCanvasTest::resizeKeepsPixelsAndScanLineChecksItsRow()
{
    TBitmap bitmap;
    bitmap.SetWidth(2);
    QCOMPARE(bitmap.Height(), 0);
    // With a width but no height the bitmap has no rows, so even row 0 is out of range.
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphicOperation, bitmap.ScanLine(0));
    bitmap.SetHeight(2);
    QCOMPARE(bitmap.Canvas()->ClipRect(), Rect(0, 0, 2, 2));
    bitmap.Canvas()->Brush()->SetColor(clBlue);
    bitmap.Canvas()->FillRect(bitmap.Canvas()->ClipRect());
    bitmap.SetWidth(4);
    QCOMPARE(bitmap.Image().pixel(1, 1), qRgb(0, 0, 255));
    // Columns 2 and 3 were added by the widening and are white, while the blue of the old columns
    // stays.
    QCOMPARE(bitmap.Image().pixel(3, 1), qRgb(255, 255, 255));
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphicOperation, bitmap.ScanLine(2));
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphicOperation, bitmap.ScanLine(-1));
}

// Rectangle(x1, y1, x2, y2) outlines x1 .. x2 - 1; a clear brush leaves the inside alone.
void ColorCanvasTest::rectangleOutlinesAndFills()
{
    TBitmap bitmap;
    bitmap.SetWidth(6);
    bitmap.SetHeight(5);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Brush()->SetColor(clYellow);
    canvas->FillRect(canvas->ClipRect());
    canvas->Pen()->SetColor(clRed);
    canvas->Brush()->SetStyle(bsClear);
    canvas->Rectangle(1, 1, 5, 4);
    // This reference is also read after the second Rectangle call and must show that call's
    // pixels.
    const QImage& image = bitmap.Image();
    const QRgb red = qRgb(255, 0, 0), yellow = qRgb(255, 255, 0);
    QCOMPARE(image.pixel(1, 1), red);
    QCOMPARE(image.pixel(4, 1), red);
    QCOMPARE(image.pixel(4, 3), red);
    QCOMPARE(image.pixel(1, 3), red);
    QCOMPARE(image.pixel(2, 2), yellow); // inside untouched
    QCOMPARE(image.pixel(5, 1), yellow); // nothing past x2 - 1
    QCOMPARE(image.pixel(1, 4), yellow);
    QCOMPARE(image.pixel(0, 0), yellow);

    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clBlue);
    // With no outline the fill itself has to cover x 1 to 4 and y 1 to 3, including the right and
    // bottom edges that the pen drew before.
    canvas->Pen()->SetStyle(psClear);
    canvas->Rectangle(1, 1, 5, 4);
    QCOMPARE(image.pixel(1, 1), qRgb(0, 0, 255));
    QCOMPARE(image.pixel(4, 3), qRgb(0, 0, 255));
    QCOMPARE(image.pixel(5, 3), yellow);
}

// A canvas attached to a painter on an image, with a client origin and a painter transform,
// copies exactly what the image holds under the rectangle at that moment.
void ColorCanvasTest::copyRectReadsThePaintersImage()
{
    QImage device(20, 20, QImage::Format_RGB32);
    // Each pixel's colour tells its position (the largest value is 19 * 10 = 190), so a copy that
    // is off by one row or column cannot match.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            device.setPixel(x, y, qRgb(x * 10, y * 10, 77));
    QPainter painter(&device);
    painter.translate(2, 1);
    TCanvas canvas;
    // The rectangle is in the painter's coordinates: its corner (2, 2) moved by the translation
    // (2, 1) gives device (4, 3). The canvas itself counts from (0, 0) there.
    canvas.Attach(&painter, QRect(2, 2, 10, 8)); // client origin at device (4, 3)
    QCOMPARE(canvas.ClipRect(), Rect(0, 0, 10, 8));
    painter.fillRect(QRect(2, 2, 1, 1), QColor(1, 2, 3)); // drawn just before the copy

    TBitmap background;
    background.SetWidth(10);
    background.SetHeight(8);
    background.Canvas()->CopyRect(background.Canvas()->ClipRect(), &canvas, Rect(0, 0, 10, 8));
    canvas.Detach();
    painter.end();

    const QImage& copy = background.Image();
    QCOMPARE(copy.pixel(0, 0), qRgb(1, 2, 3));
    // Copy pixel (9, 7), for example, must equal device pixel (13, 10), which is (130, 100, 77).
    // The corner is left out because it was overpainted and is checked above.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            if (x || y)
                QCOMPARE(copy.pixel(x, y), device.pixel(4 + x, 3 + y));
}

void ColorCanvasTest::copyRectFallsBackToTheBackgroundReader()
{
    // A QPicture records drawing commands and has no pixels to copy from, so the canvas has to ask
    // its BackgroundReader.
    QPicture recording;
    QPainter painter(&recording);
    TCanvas canvas;
    canvas.Attach(&painter, QRect(0, 0, 4, 4));
    QRect asked;
    canvas.BackgroundReader = [&asked](const QRect& r) {
        asked = r;
        QImage image(r.size(), QImage::Format_RGB32);
        image.fill(qRgb(9, 8, 7));
        return image;
    };
    TBitmap bitmap;
    bitmap.SetWidth(3);
    bitmap.SetHeight(2);
    bitmap.Canvas()->CopyRect(bitmap.Canvas()->ClipRect(), &canvas, Rect(1, 1, 4, 3));
    painter.end();
    // The right and bottom edges of Rect(1, 1, 4, 3) are exclusive, so the reader is asked for 3 x
    // 2 pixels at (1, 1).
    QCOMPARE(asked, QRect(1, 1, 3, 2));
    QCOMPARE(bitmap.Image().pixel(2, 1), qRgb(9, 8, 7));
}

// The composing code never writes the fourth byte; the final draw must be a plain copy anyway.
void ColorCanvasTest::drawOfAPf32BitmapIgnoresTheFourthByte()
{
    TBitmap composed;
    composed.SetWidth(2);
    composed.SetHeight(1);
    composed.SetPixelFormat(TBitmap::pf32bit);
    uint8_t* p = composed.ScanLine(0);
    // Each pixel is blue, green, red and a fourth byte. Taken as alpha, the 0 and the 7 would let
    // the grey of the device show through almost entirely.
    const uint8_t bytes[8] = {10, 20, 30, 0, 40, 50, 60, 7};
    std::copy(bytes, bytes + 8, p);

    QImage device(2, 1, QImage::Format_ARGB32_Premultiplied);
    device.fill(qRgb(200, 200, 200));
    QPainter painter(&device);
    TCanvas canvas;
    canvas.Attach(&painter, device.rect());
    canvas.Draw(0, 0, &composed);
    canvas.Detach();
    painter.end();
    QCOMPARE(device.pixel(0, 0), qRgb(30, 20, 10));
    QCOMPARE(device.pixel(1, 0), qRgb(60, 50, 40));
}

QTEST_MAIN(ColorCanvasTest)
#include "ColorCanvasTest.moc"
