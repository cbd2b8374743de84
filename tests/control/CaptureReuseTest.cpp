// Reusing the capture: a rebuild that cannot change what the capture draws takes the last one
// again, and every buffer stays what a capture on every rebuild would give.

#include "ControlTestSupport.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

using namespace Vorlane;
using namespace VorlaneControlTest;

namespace {

// A graphic whose content stamp never holds, as if it changed by itself: a control showing it
// captures on every rebuild, the pipeline as it is without reuse.
template <class TBase> class TAlwaysRecaptured : public TBase
{
public:
    using TBase::TBase;
    explicit TAlwaysRecaptured(const TBase& other) : TBase(other) {}
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TAlwaysRecaptured>(*this); }

protected:
    bool ChangesByItself() const override { return true; }
};

bool SameBuffer(const PixelBuffer& a, const PixelBuffer& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.IsEmpty() != b.IsEmpty())
        return false;
    return a.IsEmpty() || std::memcmp(a.Words(), b.Words(), a.WordCount() * sizeof(PixelWord)) == 0;
}

void ExpectSameBuffers(const TVorlane& subject, const TVorlane& reference, const std::string& step)
{
    EXPECT_TRUE(SameBuffer(subject.SourceBuffer(), reference.SourceBuffer())) << step << ": source";
    EXPECT_TRUE(SameBuffer(subject.RotatedBuffer(), reference.RotatedBuffer())) << step << ": rotated";
    EXPECT_TRUE(SameBuffer(subject.ScaledBuffer(), reference.ScaledBuffer())) << step << ": scaled";
    EXPECT_TRUE(SameBuffer(subject.MappedBuffer(), reference.MappedBuffer())) << step << ": mapped";
    EXPECT_EQ(subject.BlendPixel(), reference.BlendPixel()) << step;
}

// One step done to both controls alike; recaptures says whether the reusing control has to draw
// its picture again for it.
struct TStep {
    const char* Name;
    std::function<void(TVorlane&)> Do;
    bool Recaptures;
};

// Runs the steps on a control that reuses its capture and on one that never can, comparing every
// buffer after each step and counting the captures.
void RunSteps(TVorlane& subject, TVorlane& reference, const std::vector<TStep>& steps)
{
    ExpectSameBuffers(subject, reference, "start");
    const TRebuildCounters start = reference.RebuildCounters();
    for (const TStep& step : steps) {
        const int before = subject.RebuildCounters().Captures;
        step.Do(subject);
        step.Do(reference);
        ExpectSameBuffers(subject, reference, step.Name);
        const int captures = subject.RebuildCounters().Captures - before;
        if (step.Recaptures)
            EXPECT_GT(captures, 0) << step.Name << ": the capture is out of date";
        else
            EXPECT_EQ(captures, 0) << step.Name << ": nothing the capture depends on changed";
    }
    // The reference really drew its picture on every source rebuild (it always has one).
    const TRebuildCounters end = reference.RebuildCounters();
    EXPECT_EQ(end.Captures - start.Captures, end.Source - start.Source);
    EXPECT_LT(subject.RebuildCounters().Captures, end.Captures);
}

TBitmap& BitmapOf(TVorlane& v)
{
    return *static_cast<TBitmap*>(v.Picture()->Graphic());
}

// Pixel (col, row) of an RGB32 bitmap set through its scan line: blue, green, red, x.
void PutPixel(uint8_t* line, int col, QRgb rgb)
{
    line[4 * col] = uint8_t(qBlue(rgb));
    line[4 * col + 1] = uint8_t(qGreen(rgb));
    line[4 * col + 2] = uint8_t(qRed(rgb));
}

// Restores the application's palette, which a step changes.
class TPaletteRestorer
{
public:
    TPaletteRestorer() : FSaved(QApplication::palette()) {}
    ~TPaletteRestorer() { QApplication::setPalette(FSaved); }

private:
    QPalette FSaved;
};

TEST(TCaptureReuse, EditsInterleavedWithTurnsGiveTheBuffersOfAFreshCapture)
{
    TPaletteRestorer palette;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString otherPicture = dir.filePath(QStringLiteral("other.bmp"));
    ASSERT_TRUE(MarkedImage(23, 17).mirrored(true, false).save(otherPicture, "BMP"));

    // The key colour sits bottom-left and in a few more places, so keying leaves holes that
    // take the blend colour.
    QImage image = MarkedImage(23, 17);
    for (const QPoint p : {QPoint(0, 16), QPoint(4, 4), QPoint(11, 9), QPoint(22, 0)})
        image.setPixel(p, qRgb(1, 2, 3));
    TBitmap plain;
    plain.SetImage(image);
    TAlwaysRecaptured<TBitmap> recaptured(plain);

    TVorlane subject;
    TVorlane reference;
    for (TVorlane* v : {&subject, &reference})
        v->SetBounds(0, 0, 40, 30);
    GivePicture(subject, &plain);
    GivePicture(reference, &recaptured);

    const auto mapping = [](TObject*, uint16_t u, uint16_t v, float& x, float& y) {
        x = 0.5f * u + 0.25f * v;
        y = 0.75f * v;
    };
    // A scan line each control's program keeps, and a bitmap of the program's own whose line it
    // keeps too, written at any later time.
    std::map<const TVorlane*, uint8_t*> kept;
    std::map<const TVorlane*, std::unique_ptr<TGraphic>> own;
    std::map<const TVorlane*, uint8_t*> ownLine;
    // Each write a new colour, the same on both controls.
    std::map<const TVorlane*, int> writes;
    const auto writeKept = [&](TVorlane& v) { PutPixel(kept.at(&v), 12, qRgb(10, 240, 7 * ++writes[&v])); };
    const std::vector<TStep> steps = {
        {"turn", [](TVorlane& v) { v.SetRotationAngle(30); }, false},
        {"turn a little further", [](TVorlane& v) { v.SetRotationAngle(31.5); }, false},
        {"stretch, then resize",
         [](TVorlane& v) {
             v.SetStretch(true);
             v.SetBounds(0, 0, 55, 21);
         },
         false},
        {"fill through the canvas",
         [](TVorlane& v) {
             BitmapOf(v).Canvas()->Brush()->SetColor(clLime);
             BitmapOf(v).Canvas()->FillRect(Rect(2, 3, 9, 7));
         },
         true},
        {"turn after the canvas", [](TVorlane& v) { v.SetRotationAngle(200); }, false},
        {"write a scan line without a word, then turn",
         [](TVorlane& v) {
             PutPixel(BitmapOf(v).ScanLine(5), 7, qRgb(250, 10, 10));
             v.SetRotationAngle(45);
         },
         true},
        {"turn while a scan line is out, write through it, turn again",
         [&](TVorlane& v) {
             kept[&v] = BitmapOf(v).ScanLine(8);
             v.SetRotationAngle(46);
             writeKept(v);
             v.SetRotationAngle(47);
         },
         true},
        {"report the edits", [](TVorlane& v) { BitmapOf(v).Changed(); }, true},
        {"write through the kept line after the report, then turn",
         [&](TVorlane& v) {
             writeKept(v);
             v.SetRotationAngle(48);
         },
         true},
        {"fill through the canvas, write through the kept line, turn",
         [&](TVorlane& v) {
             BitmapOf(v).Canvas()->FillRect(Rect(0, 0, 2, 2));
             writeKept(v);
             v.SetRotationAngle(49);
         },
         true},
        {"key out the bottom-left colour, write through the kept line, turn",
         [&](TVorlane& v) {
             v.SetTransparent(true);
             writeKept(v);
             v.SetRotationAngle(90);
         },
         true},
        {"a new key colour through a scan line",
         [](TVorlane& v) {
             PutPixel(BitmapOf(v).ScanLine(16), 0, MarkerRgb(1, 1));
             BitmapOf(v).Changed();
         },
         true},
        {"a new blend colour", [](TVorlane& v) { v.SetBlendColor(clYellow); }, true},
        {"a system blend colour, the palette changes, the same colour again",
         [](TVorlane& v) {
             v.SetBlendColor(clBtnFace);
             QPalette changed = QApplication::palette();
             changed.setColor(QPalette::Button, QColor(9, 99, 199));
             QApplication::setPalette(changed);
             v.SetBlendColor(clRed);
             v.SetBlendColor(clBtnFace);
         },
         true},
        {"the picture's palette is modified, then a turn",
         [](TVorlane& v) {
             BitmapOf(v).SetPaletteModified(true);
             v.SetRotationAngle(120);
         },
         true},
        // The same format in memory: the pixels stay where they were, and so does the kept line.
        {"to 32 bits a pixel, write through the kept line, turn",
         [&](TVorlane& v) {
             BitmapOf(v).SetPixelFormat(TBitmap::pf32bit);
             writeKept(v);
             v.SetRotationAngle(121);
         },
         true},
        {"a new size through the bitmap, which ends the lending",
         [&](TVorlane& v) {
             BitmapOf(v).SetSize(19, 25);
             kept.erase(&v);
         },
         true},
        {"turn once nothing is lent", [](TVorlane& v) { v.SetRotationAngle(122); }, false},
        {"map every pixel",
         [&](TVorlane& v) {
             v.OnCustomMapping = mapping;
             v.SetCustomMapping(true);
         },
         false},
        {"turn and resize while mapping",
         [](TVorlane& v) {
             v.SetRotationAngle(150);
             v.SetBounds(0, 0, 33, 44);
         },
         false},
        // The program's own bitmap, its line kept past the report: the control's copy is its own.
        {"a bitmap whose line was lent and reported is given, then written",
         [&](TVorlane& v) {
             own[&v] = v.Picture()->Graphic()->Clone();
             ownLine[&v] = static_cast<TBitmap&>(*own[&v]).ScanLine(2);
             PutPixel(ownLine[&v], 3, qRgb(1, 200, 100));
             own[&v]->Changed();
             GivePicture(v, own[&v].get());
             PutPixel(ownLine[&v], 4, qRgb(2, 100, 200));
             v.SetRotationAngle(151);
         },
         true},
        {"the program's bitmap written again, then a turn",
         [&](TVorlane& v) {
             PutPixel(ownLine[&v], 5, qRgb(3, 50, 250));
             v.SetRotationAngle(152);
         },
         false},
        {"the same picture assigned again",
         [](TVorlane& v) {
             TPicture copy;
             copy.SetGraphic(v.Picture()->Graphic());
             v.SetPicture(&copy);
         },
         true},
        {"a file loaded into the bitmap", [&](TVorlane& v) { BitmapOf(v).LoadFromFile(otherPicture); }, true},
        {"back to angle 0, proportional",
         [](TVorlane& v) {
             v.SetCustomMapping(false);
             v.SetRotationAngle(360);
             v.SetStretch(false);
             v.SetProportional(true);
         },
         false},
    };
    RunSteps(subject, reference, steps);
}

// Restores the application's font, which a step changes.
class TFontRestorer
{
public:
    TFontRestorer() : FSaved(QApplication::font()) {}
    ~TFontRestorer() { QApplication::setFont(FSaved); }

private:
    QFont FSaved;
};

// Text without a font of its own is drawn in the application's font: a new one is a new capture.
// The palette is not read by the drawing, so a new one changes nothing.
TEST(TCaptureReuse, DocumentTextFollowsTheApplicationFont)
{
    TFontRestorer font;
    TPaletteRestorer palette;
    TMetafile svg;
    svg.LoadFromData("<svg xmlns='http://www.w3.org/2000/svg' width='60' height='24'>"
                     "<text x='2' y='18' fill='#103070'>Wg</text></svg>");
    TAlwaysRecaptured<TMetafile> recaptured(svg);
    TVorlane subject;
    TVorlane reference;
    GivePicture(subject, &svg);
    GivePicture(reference, &recaptured);
    const std::vector<PixelWord> before(subject.SourceBuffer().Words(),
                                        subject.SourceBuffer().Words() + subject.SourceBuffer().WordCount());
    RunSteps(subject, reference,
             {
                 {"turn", [](TVorlane& v) { v.SetRotationAngle(25); }, false},
                 {"a larger application font, then a turn",
                  [](TVorlane& v) {
                      QFont larger = QApplication::font();
                      larger.setPixelSize(20);
                      QApplication::setFont(larger);
                      v.SetRotationAngle(26);
                  },
                  true},
                 {"turn in the new font", [](TVorlane& v) { v.SetRotationAngle(27); }, false},
                 {"a new palette, then a turn",
                  [](TVorlane& v) {
                      QPalette changed = QApplication::palette();
                      for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::Base})
                          changed.setColor(role, QColor(200, 20, 120));
                      QApplication::setPalette(changed);
                      v.SetRotationAngle(28);
                  },
                  false},
             });
    ASSERT_EQ(subject.SourceBuffer().WordCount(), before.size());
    EXPECT_NE(std::memcmp(subject.SourceBuffer().Words(), before.data(), before.size() * sizeof(PixelWord)), 0)
        << "the text was drawn in the new font";
}

// A bitmap filled through its scan lines before it is given to the control, the edit reported
// or not: the control's copy is its own, so later writes through those lines reach neither it
// nor its capture.
TEST(TCaptureReuse, ABitmapWrittenThroughItsScanLinesIsCopiedWhole)
{
    for (const bool reported : {false, true}) {
        TBitmap bitmap;
        bitmap.SetImage(MarkedImage(9, 6));
        uint8_t* top = bitmap.ScanLine(0);
        PutPixel(top, 3, qRgb(7, 8, 9));
        if (reported)
            bitmap.Changed();
        TVorlane v;
        GivePicture(v, &bitmap);
        const int before = v.RebuildCounters().Captures;
        v.SetRotationAngle(15);
        EXPECT_EQ(v.RebuildCounters().Captures, before) << reported << ": the copy's pixels are not out";
        EXPECT_EQ(PixelAt(v.SourceBuffer(), 3, 0), WordOf(qRgb(7, 8, 9))) << reported;

        PutPixel(top, 4, qRgb(70, 80, 90));
        v.SetRotationAngle(16);
        v.Picture()->Graphic()->Changed();
        EXPECT_EQ(PixelAt(v.SourceBuffer(), 4, 0), WordOf(MarkerRgb(4, 0))) << reported;
        const TBitmap& copy = *static_cast<TBitmap*>(v.Picture()->Graphic());
        EXPECT_EQ(copy.Image().pixel(4, 0), MarkerRgb(4, 0)) << reported;
    }
}

// The icon step still runs on every source rebuild: an icon loaded but not decoded reports the
// standard size until then, and the capture that is kept is the one of its real size.
TEST(TCaptureReuse, AnUndecodedIconIsMeasuredByTheIconStepThenReused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("shape.ico"));
    QImage image(40, 24, QImage::Format_ARGB32);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, qRgba(6 * x, 10 * y, 90, (x * 7 + y * 3) % 256));
    ASSERT_TRUE(image.save(path, "ICO"));
    TIcon loaded;
    loaded.LoadFromFile(path);
    ASSERT_EQ(loaded.Width(), StandardIconSize);
    TAlwaysRecaptured<TIcon> recaptured(loaded);

    TVorlane subject;
    TVorlane reference;
    subject.SetRotationAngle(20);
    reference.SetRotationAngle(20);
    GivePicture(subject, &loaded);
    GivePicture(reference, &recaptured);
    ASSERT_EQ(subject.SourceBuffer().Width(), 40);
    ASSERT_EQ(subject.SourceBuffer().Height(), 24);
    RunSteps(subject, reference,
             {
                 {"turn", [](TVorlane& v) { v.SetRotationAngle(-75); }, false},
                 {"transparent (not passed to an icon)", [](TVorlane& v) { v.SetTransparent(true); }, false},
                 {"a new blend colour", [](TVorlane& v) { v.SetBlendColor(clNavy); }, true},
                 {"turn again", [](TVorlane& v) { v.SetRotationAngle(10); }, false},
             });
}

// A picture that changes by itself (an animated document) is drawn again on every rebuild; a
// still one is not.
TEST(TCaptureReuse, OnlyAnAnimatedDocumentIsDrawnAgainOnEveryTurn)
{
    const struct {
        const char* Name;
        QByteArray Document;
        int CapturesPerTurn;
    } cases[] = {
        {"still",
         "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
         "<rect x='2' y='2' width='10' height='5' fill='#0000ff'/></svg>",
         0},
        {"animated",
         "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
         "<rect x='2' y='2' width='10' height='5' fill='#0000ff'>"
         "<animateColor attributeName='fill' from='#0000ff' to='#ff0000' dur='1s' "
         "repeatCount='indefinite'/></rect></svg>",
         1},
    };
    for (const auto& c : cases) {
        TMetafile svg;
        svg.LoadFromData(c.Document);
        TVorlane v;
        GivePicture(v, &svg);
        const int before = v.RebuildCounters().Captures;
        v.SetRotationAngle(30);
        v.SetRotationAngle(60);
        EXPECT_EQ(v.RebuildCounters().Captures - before, 2 * c.CapturesPerTurn) << c.Name;
        EXPECT_EQ(v.SourceBuffer().Width(), 20) << c.Name;
    }
}

// A file loaded into the picture is a new graphic, even at the same size.
TEST(TCaptureReuse, AFileLoadedIntoThePictureIsCapturedAfresh)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first.png"));
    const QString second = dir.filePath(QStringLiteral("second.png"));
    ASSERT_TRUE(MarkedImage(12, 9).save(first, "PNG"));
    ASSERT_TRUE(MarkedImage(12, 9).mirrored(false, true).save(second, "PNG"));

    TVorlane v;
    v.SetRotationAngle(33);
    v.Picture()->LoadFromFile(first);
    v.SetRotationAngle(34);
    v.Picture()->LoadFromFile(second);
    TVorlane fresh;
    fresh.SetRotationAngle(34);
    fresh.Picture()->LoadFromFile(second);
    EXPECT_TRUE(SameBuffer(v.SourceBuffer(), fresh.SourceBuffer()));
    EXPECT_TRUE(SameBuffer(v.RotatedBuffer(), fresh.RotatedBuffer()));
    EXPECT_EQ(PixelAt(v.SourceBuffer(), 0, 0), WordOf(MarkerRgb(0, 8)));
}

} // namespace
