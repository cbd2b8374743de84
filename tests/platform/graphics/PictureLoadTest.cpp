/*
 * Checks how TPicture loads files: which graphic class it picks, what it refuses, and what it
 * reports while loading and on later changes. Tests with a matching _data function run once per
 * row, fetching the row's columns by name. Most write the bytes into a temporary folder, load them
 * and look at the graphic, its size and the recorded callbacks; the drawing cost test feeds a
 * metafile straight from memory. Failures are expected as EInvalidGraphic, whose message is
 * compared with the row.
 */
#include "Bitmap.h"
#include "Exception.h"
#include "Icon.h"
#include "Metafile.h"
#include "Picture.h"
#include "RasterImage.h"
#include "TestFixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Vorlane;

class PictureLoadTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void classFollowsTheExtension_data();
    void classFollowsTheExtension();
    void classFollowsTheContentWithoutAKnownExtension_data();
    void classFollowsTheContentWithoutAKnownExtension();
    void drawingCostCountsEveryUseAsOftenAsItIsDrawn_data();
    void drawingCostCountsEveryUseAsOftenAsItIsDrawn();
    void failedLoadThrowsAndKeepsThePicture_data();
    void failedLoadThrowsAndKeepsThePicture();
    void progressReportsGrowingBands_data();
    void progressReportsGrowingBands();
    void unbandedFormatsReportStartAndEnd();
    void changesReachThePicturesOnChange();
    void filterListsEveryExtension();

private:
    std::unique_ptr<QTemporaryDir> FDir;
};

namespace {

// Every pixel has blue 128, so none is black; the progress test relies on this to tell decoded
// rows from clear ones. Red and green start at 0 and stop short of 255: at width 5 the last column
// has 4 x 255 / 5 = 204.
QImage Gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 128));
    return image;
}

// A null graphic also gives "other", because every cast of null yields null, so callers may pass
// an empty picture's graphic.
QString KindOf(TGraphic* g)
{
    return dynamic_cast<TBitmap*>(g)     ? "bitmap"
        : dynamic_cast<TRasterImage*>(g) ? "raster"
        : dynamic_cast<TIcon*>(g)        ? "icon"
        : dynamic_cast<TMetafile*>(g)    ? "metafile"
                                         : "other";
}

} // namespace

// Runs before each data row as well, so a file written for one row cannot be found by the next.
// The "missing file" row depends on that.
void PictureLoadTest::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
}

void PictureLoadTest::classFollowsTheExtension_data()
{
    // Column names and types must match the QFETCH calls of the test function, which look them up
    // at run time.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("kind");
    const QImage image = Gradient(5, 3);
    QTest::newRow("bmp") << "a.bmp" << Encode(image, "bmp") << "bitmap";
    // Mixed and upper case extensions here and below show that the lookup ignores case.
    QTest::newRow("BMP upper case") << "b.BMP" << Encode(image, "bmp") << "bitmap";
    QTest::newRow("png") << "c.png" << Encode(image, "png") << "raster";
    QTest::newRow("jpeg") << "d.JPEG" << Encode(image, "jpg") << "raster";
    QTest::newRow("ico") << "e.ico" << MakeIco({image.convertToFormat(QImage::Format_ARGB32)}) << "icon";
    QTest::newRow("svg") << "f.Svg" << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='5' height='3'/>")
                         << "metafile";
}

void PictureLoadTest::classFollowsTheExtension()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(QString, kind);
    const QString path = FDir->filePath(name);
    QVERIFY(WriteFile(path, data));
    TPicture picture;
    picture.LoadFromFile(path);
    TGraphic* g = picture.Graphic();
    QVERIFY(g);
    QCOMPARE(KindOf(g), kind);
    // An icon reports the standard size until its handle is made, so this call has to come before
    // the size checks; otherwise 5 x 3 would not be seen.
    if (auto* icon = dynamic_cast<TIcon*>(g))
        icon->Handle();
    QCOMPARE(picture.Width(), 5);
    QCOMPARE(picture.Height(), 3);
}

void PictureLoadTest::classFollowsTheContentWithoutAKnownExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("kind");
    const QImage image = Gradient(5, 3);
    const QByteArray svg("<svg xmlns='http://www.w3.org/2000/svg' width='5' height='3'/>");
    QTest::newRow("png, no extension") << "picture" << Encode(image, "png") << "raster";
    QTest::newRow("bmp as .dat") << "image.dat" << Encode(image, "bmp") << "bitmap";
    QTest::newRow("ico as .bin") << "icon.bin" << MakeIco({image.convertToFormat(QImage::Format_ARGB32)}) << "icon";
    // A UTF-8 byte order mark, a space and a line break stand before the root element, so
    // recognition cannot depend on the first byte being "<".
    QTest::newRow("svg as .xml") << "doc.xml"
                                 << "\xEF\xBB\xBF \n" + svg << "metafile";
    // PNG bytes under a .bmp name still give a bitmap: content is consulted for the class when the
    // extension is unknown, not to overrule a known one. The size checks also require that the
    // bitmap really read those bytes.
    QTest::newRow("a known extension still decides") << "photo.bmp" << Encode(image, "png") << "bitmap";
}

void PictureLoadTest::classFollowsTheContentWithoutAKnownExtension()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(QString, kind);
    const QString path = FDir->filePath(name);
    QVERIFY(WriteFile(path, data));
    TPicture picture;
    picture.LoadFromFileByContent(path);
    QCOMPARE(KindOf(picture.Graphic()), kind);
    if (auto* icon = dynamic_cast<TIcon*>(picture.Graphic()))
        icon->Handle();
    QCOMPARE(picture.Width(), 5);
    QCOMPARE(picture.Height(), 3);
}

// Worked by hand: every element counts 1, a <use> 1 more than what it draws. A document of
// <svg>, <defs>, <rect id=a>, <g id=b> holding 999 uses of a, then m uses of b and p plain
// rectangles counts 3 + (1 + 999 x 2) + m x (1 + 1999) + p = 2002 + 2000 m + p.
void PictureLoadTest::drawingCostCountsEveryUseAsOftenAsItIsDrawn_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("loads");
    // Builds the document of the formula above, with m uses of the group and p plain rectangles.
    const auto uses = [](int m, int p) {
        return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='5' "
               "height='3'><defs><rect id='a' width='1' height='1'/><g id='b'>"
            + QByteArray("<use xlink:href='#a'/>").repeated(999) + "</g></defs>"
            + QByteArray("<use xlink:href='#b'/>").repeated(m) + QByteArray("<rect/>").repeated(p) + "</svg>";
    };
    // 2002 + 2000 x 498 + 1998 = 1,000,000, which is still accepted; the next row adds one
    // rectangle and is refused, so the pair pins the limit to the element.
    QTest::newRow("1,000,000 elements") << uses(498, 1998) << true;
    QTest::newRow("1,000,001 elements") << uses(498, 1999) << false;
    // The polyline counts once where it stands, in <defs>, and once for each use: 4 x 250,000.
    const auto points = [](int count, int usesOfIt) {
        return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='5' "
               "height='3'><defs><polyline id='p' points='"
            + QByteArray("1,2 ").repeated(count) + "'/></defs>"
            + QByteArray("<use xlink:href='#p'/>").repeated(usesOfIt) + "</svg>";
    };
    // 250,000 points in the definition plus three uses make exactly 1,000,000. A fourth use adds
    // another 250,000 and goes over.
    QTest::newRow("1,000,000 points") << points(250000, 3) << true;
    QTest::newRow("1,250,000 points") << points(250000, 4) << false;
    // Only the last point is followed by the closing quote, so the replacement appends a lone
    // coordinate there. Half a pair counts as a further point: 4 x 250,001 = 1,000,004, over the
    // limit.
    QTest::newRow("4 x 250,001 points") << points(250000, 3).replace("1,2 '", "1,2 3'") << false;
}

void PictureLoadTest::drawingCostCountsEveryUseAsOftenAsItIsDrawn()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, loads);
    TMetafile metafile;
    // Stays empty when nothing is thrown, so one variable serves both outcomes: the accepted rows
    // expect it empty, the refused ones look for the file name and the reason in it.
    QString thrown;
    try {
        metafile.LoadFromData(document, "cost.svg");
    } catch (const EInvalidGraphic& e) {
        thrown = e.Message();
    }
    if (loads)
        QCOMPARE(thrown, QString());
    else
        QVERIFY2(thrown.contains("cost.svg") && thrown.contains("too costly to draw"), qPrintable(thrown));
}

void PictureLoadTest::failedLoadThrowsAndKeepsThePicture_data()
{
    QTest::addColumn<QString>("name");
    // Null and empty differ here: QByteArray() writes no file, while QByteArray("") writes one of
    // zero length for the "empty file" row.
    QTest::addColumn<QByteArray>("data"); // not written when null: the file is missing
    // A leading "=" marks the exact form; without it the text is split at the bars and each part
    // is looked for regardless of case.
    QTest::addColumn<QString>("message"); // exact, or the parts it must contain separated by |

    const QByteArray png = Encode(Gradient(16, 16), "png");
    QTest::newRow("unknown extension") << "picture.xyz" << QByteArray("x") << "=Unknown picture file extension (.xyz)";
    QTest::newRow("no extension") << "picture" << QByteArray("x") << "=Unknown picture file extension (.)";
    QTest::newRow("missing file") << "absent.png" << QByteArray() << "absent.png|No such file";
    QTest::newRow("empty file") << "empty.bmp" << QByteArray("") << "empty.bmp|damaged";
    // A correct signature followed by junk, so the damage is met after the format has been
    // recognised. The length counts 8 signature bytes and 7 of text.
    QTest::newRow("garbage png") << "junk.png" << QByteArray("\x89PNG\r\n\x1a\nrubbish", 15) << "junk.png|damaged";
    QTest::newRow("truncated png") << "cut.png" << png.left(png.size() / 2) << "cut.png|damaged";
    QTest::newRow("garbage jpeg") << "junk.jpg" << QByteArray("\xFF\xD8\xFF\xE0rubbish", 11) << "junk.jpg|damaged";
    QTest::newRow("not an icon") << "junk.ico" << QByteArray("rubbish") << "junk.ico|damaged";
    QTest::newRow("not svg") << "junk.svg" << QByteArray("<svg") << "junk.svg|damaged";
    // At 70000 x 10 the picture has few pixels but one very long side, and the message speaks of
    // that size. The 40000 x 40000 rows have shorter sides but 1.6 thousand million pixels, and
    // their message gives an amount in MiB instead.
    QTest::newRow("png 70000 wide") << "wide.png" << PngHeaderOnly(70000, 10) << "wide.png|70000 x 10|too large";
    QTest::newRow("png 40000 square") << "big.png" << PngHeaderOnly(40000, 40000) << "big.png|40000 x 40000|MiB";
    QTest::newRow("bmp 70000 wide") << "wide.bmp" << BmpFile(70000, 10) << "wide.bmp|70000 x 10|too large";
    QTest::newRow("bmp 40000 square") << "big.bmp" << BmpFile(40000, 40000) << "big.bmp|40000 x 40000|MiB";
}

void PictureLoadTest::failedLoadThrowsAndKeepsThePicture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(QString, message);

    // A 7 x 5 picture is loaded first, so there is something to lose; its size differs from those
    // of the failing files.
    const QString good = FDir->filePath("good.bmp");
    QVERIFY(WriteFile(good, Encode(Gradient(7, 5), "bmp")));
    TPicture picture;
    picture.LoadFromFile(good);
    TGraphic* before = picture.Graphic();
    int changes = 0;
    // Set after the good load, so that the count starts at zero and a report caused by the failed
    // load would show.
    picture.OnChange = [&changes](TObject*) { ++changes; };

    const QString path = FDir->filePath(name);
    if (!data.isNull())
        QVERIFY(WriteFile(path, data));
    QString thrown;
    try {
        picture.LoadFromFile(path);
    } catch (const EInvalidGraphic& e) {
        thrown = e.Message();
        QCOMPARE(QString::fromUtf8(e.what()), thrown);
    }
    // If the load did not throw, the text is still empty and fails either comparison, so a silent
    // failure is caught as well.
    if (message.startsWith('='))
        QCOMPARE(thrown, message.mid(1));
    else
        for (const QString& part : message.split('|'))
            QVERIFY2(thrown.contains(part, Qt::CaseInsensitive), qPrintable(thrown));
    // Compares the pointer, not just the look: a failed load must leave the very same graphic in
    // place, because callers may still hold it.
    QCOMPARE(picture.Graphic(), before);
    QCOMPARE(picture.Width(), 7);
    QCOMPARE(changes, 0);
}

void PictureLoadTest::progressReportsGrowingBands_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    // Tall and narrow, so that decoding from the top down passes through several bands.
    const QImage image = Gradient(8, 64);
    QTest::newRow("png") << "tall.png" << Encode(image, "png");
    QTest::newRow("jpeg") << "tall.jpg" << Encode(image, "jpg", 95);
}

// Starting, then bands whose rectangle grows down the picture to its full height, each showing
// the rows decoded so far through the graphic that reports them, then ending.
void PictureLoadTest::progressReportsGrowingBands()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    const QString path = FDir->filePath(name);
    QVERIFY(WriteFile(path, data));

    TPicture picture;
    QList<TProgressStage> stages;
    QList<TRect> rects;
    QList<int> percents;
    QList<TObject*> senders;
    // Gathers the checks made inside the callback. A failing QVERIFY there would leave just the
    // lambda and let the load go on, so the result is tested once after the load.
    bool rowsShown = true;
    QList<QPair<int, QRgb>> lastRows; // the last decoded row of each band, as the band showed it
    picture.OnProgress
        = [&](TObject* sender, TProgressStage stage, uint8_t percent, bool redraw, const TRect& r, const QString&) {
              stages += stage;
              rects += r;
              percents += percent;
              senders += sender;
              if (stage == psRunning) {
                  auto* image = dynamic_cast<TRasterImage*>(sender);
                  // The image must have its full height from the first band on, with the lower
                  // rows still to be filled.
                  rowsShown = rowsShown && redraw && image && image->Height() == 64;
                  if (image) {
                      // Bottom is exclusive: a band with Bottom 16 has row 15 as its last decoded
                      // row and row 16 as the first one still clear. The final band ends at 64,
                      // where there is no next row to look at.
                      lastRows += qMakePair(r.Bottom - 1, image->Image().pixel(0, r.Bottom - 1));
                      if (r.Bottom < 64) // not yet decoded: still clear
                          rowsShown = rowsShown && (image->Image().pixel(0, r.Bottom) & 0xFFFFFF) == 0;
                  }
              }
          };
    picture.LoadFromFile(path);

    // Start, end and at least two bands, without which growth could not be seen. It also keeps the
    // index size() - 2 below within range.
    QVERIFY(stages.size() >= 4);
    QCOMPARE(stages.first(), psStarting);
    QCOMPARE(stages.last(), psEnding);
    QCOMPARE(percents.last(), 100);
    for (int i = 1; i + 1 < stages.size(); ++i) {
        QCOMPARE(stages[i], psRunning);
        QCOMPARE(rects[i].Left, 0);
        QCOMPARE(rects[i].Top, 0);
        QCOMPARE(rects[i].Right, 8);
        // The entry before the first band belongs to the start report, so comparison begins with
        // the second band. The rectangle must grow strictly, while the percentage may repeat.
        if (i > 1) {
            QVERIFY(rects[i].Bottom > rects[i - 1].Bottom);
            QVERIFY(percents[i] >= percents[i - 1]);
        }
    }
    QCOMPARE(rects[stages.size() - 2].Bottom, 64);
    QVERIFY(rowsShown);
    const QImage& final = static_cast<TRasterImage*>(picture.Graphic())->Image();
    // Each band's last row is compared with the finished picture, not with the gradient, so the
    // losses of JPEG do not matter. A row must not change once it has been reported.
    for (const auto& [row, pixel] : lastRows)
        QCOMPARE(final.pixel(0, row), pixel);
    // The graphic that reports progress is the one the picture holds afterwards, not a temporary
    // decoder object.
    for (TObject* sender : senders)
        QCOMPARE(sender, static_cast<TObject*>(picture.Graphic()));
}

void PictureLoadTest::unbandedFormatsReportStartAndEnd()
{
    const QString path = FDir->filePath("plain.bmp");
    QVERIFY(WriteFile(path, Encode(Gradient(4, 4), "bmp")));
    TPicture picture;
    QList<TProgressStage> stages;
    picture.OnProgress
        = [&](TObject*, TProgressStage stage, uint8_t, bool, const TRect&, const QString&) { stages += stage; };
    picture.LoadFromFile(path);
    // The list must match exactly, so a single running report would fail the test.
    QCOMPARE(stages, (QList<TProgressStage>{psStarting, psEnding}));
}

void PictureLoadTest::changesReachThePicturesOnChange()
{
    const QString path = FDir->filePath("p.bmp");
    QVERIFY(WriteFile(path, Encode(Gradient(4, 4), "bmp")));
    // Declared outside the block so that it outlives the picture whose callback refers to it, and
    // can be checked after the picture is destroyed.
    QList<TObject*> senders;
    {
        TPicture picture;
        picture.OnChange = [&senders](TObject* sender) { senders += sender; };
        picture.LoadFromFile(path);
        // One load makes one report, and the sender is the picture, not the graphic inside it.
        QCOMPARE(senders, (QList<TObject*>{&picture}));

        picture.Graphic()->SetTransparent(true);
        picture.Graphic()->SetTransparent(true); // unchanged: no report
        static_cast<TBitmap*>(picture.Graphic())->Canvas()->FillRect(Rect(0, 0, 1, 1));
        // The three are the load, the first SetTransparent and the fill on the canvas; the
        // repeated SetTransparent adds none.
        QCOMPARE(senders.size(), 3);
        QCOMPARE(senders.last(), &picture);

        TPicture copy;
        int copyChanges = 0;
        copy.OnChange = [&copyChanges](TObject*) { ++copyChanges; };
        copy.Assign(&picture);
        QVERIFY(copy.Graphic() && copy.Graphic() != picture.Graphic());
        QVERIFY(copy.Graphic()->Transparent());
        QCOMPARE(copy.Width(), 4);
        copy.Graphic()->SetTransparent(false); // the copy is its own
        QVERIFY(picture.Graphic()->Transparent());
        copy.Assign(nullptr);
        QVERIFY(!copy.Graphic());
        QCOMPARE(copy.Width(), 0);
        // Assign, SetTransparent(false) and Assign(nullptr) make one report each, so emptying a
        // picture counts as a change.
        QCOMPARE(copyChanges, 3);

        // Taken over, the graphic itself moves: its edits now reach the new owner only.
        TGraphic* graphic = picture.Graphic();
        // Cleared before the move, so the later check covers both the move and the edit: the
        // picture that gives up its graphic reports neither.
        senders.clear();
        copy.TakeGraphic(picture);
        QCOMPARE(copy.Graphic(), graphic);
        QVERIFY(!picture.Graphic());
        QCOMPARE(copyChanges, 4);
        graphic->SetTransparent(false);
        // The fourth report came from the move itself, the fifth from this edit, which goes
        // through the raw pointer and still finds the new owner.
        QCOMPARE(copyChanges, 5);
        QVERIFY(senders.isEmpty());
    }
    QVERIFY(senders.isEmpty()); // freeing a picture reports nothing
}

void PictureLoadTest::filterListsEveryExtension()
{
    const QString filter = TPicture::GraphicFilter();
    QVERIFY(filter.startsWith("All pictures ("));
    // Entries of a Qt file dialog filter are separated by ";;", so the first section is the "All
    // pictures" entry. Looking in that entry alone keeps an extension listed just under its own
    // format from passing.
    const QString all = filter.section(";;", 0, 0);
    for (const QString& ext : TPicture::Extensions())
        QVERIFY2(all.contains("*." + ext), qPrintable(ext));
    for (const char* ext : {"bmp", "png", "jpg", "gif", "ico", "svg"})
        QVERIFY(TPicture::Extensions().contains(ext));
}

// The class has Q_OBJECT and is declared in a .cpp file, so moc's output must be included here,
// after the class; without it the slots would not link.
QTEST_MAIN(PictureLoadTest)
#include "PictureLoadTest.moc"
