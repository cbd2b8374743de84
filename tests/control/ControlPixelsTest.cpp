// Pixels: the capture with its recovered alpha, and painting through a real parent.

#include "ControlTestSupport.h"

#include "Exception.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Vorlane;
using namespace VorlaneControlTest;

namespace {

const QColor kParent(30, 160, 90);

// ---- Capture -----------------------------------------------------------------------------

TEST(TVorlaneCapture, RecoversOpaqueUndrawnAndHalfTransparentPixels)
{
    // Top row: half-transparent white, half-transparent black, opaque grey.
    // Bottom row: opaque green, fully transparent, opaque blue.
    QImage image(3, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 255, 255, 128));
    image.setPixel(1, 0, qRgba(0, 0, 0, 128));
    image.setPixel(2, 0, qRgba(90, 90, 90, 255));
    image.setPixel(0, 1, qRgba(10, 200, 30, 255));
    image.setPixel(1, 1, qRgba(77, 77, 77, 0));
    image.setPixel(2, 1, qRgba(0, 0, 255, 255));
    TRasterImage picture;
    picture.SetImage(image);

    TVorlane v;
    v.SetBlendColor(clFuchsia);
    GivePicture(v, &picture);
    const PixelBuffer& s = v.SourceBuffer();
    ASSERT_EQ(s.Width(), 3);
    ASSERT_EQ(s.Height(), 2);
    // Memory starts with the bottom row.
    const PixelWord expected[6] = {
        Vorlane::MakePixel(10, 200, 30, 255),   Vorlane::BlendPixelOf(0xFF00FF),  Vorlane::MakePixel(0, 0, 255, 255),
        Vorlane::MakePixel(255, 255, 255, 128), Vorlane::MakePixel(0, 0, 0, 128), Vorlane::MakePixel(90, 90, 90, 255),
    };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.Words()[i], expected[i]) << "word " << i;

    // Undrawn pixels take the blend colour at capture time, so a new colour recaptures.
    v.SetBlendColor(clYellow);
    EXPECT_EQ(v.SourceBuffer().Words()[1], Vorlane::BlendPixelOf(0x00FFFF));
    EXPECT_EQ(v.SourceBuffer().Words()[0], expected[0]);
}

TEST(TVorlaneCapture, AKeyedBitmapLeavesItsTransparentColourUndrawn)
{
    QImage image = MarkedImage(6, 4);
    image.setPixel(0, 3, qRgb(1, 2, 3)); // bottom-left: the key colour
    image.setPixel(4, 1, qRgb(1, 2, 3));
    TBitmap bitmap;
    bitmap.SetImage(image);
    TVorlane v;
    GivePicture(v, &bitmap);
    EXPECT_EQ(Vorlane::PixelAt(v.SourceBuffer(), 4, 1), WordOf(qRgb(1, 2, 3)));
    v.SetTransparent(true);
    EXPECT_EQ(Vorlane::PixelAt(v.SourceBuffer(), 4, 1), v.BlendPixel());
    EXPECT_EQ(Vorlane::PixelAt(v.SourceBuffer(), 0, 3), v.BlendPixel());
    EXPECT_EQ(Vorlane::PixelAt(v.SourceBuffer(), 5, 0), WordOf(MarkerRgb(5, 0)));
}

// ---- Painting ----------------------------------------------------------------------------

// Checks the control's area of a render against buffer composed at (x0, y0) by the exact
// formula over the parent's colour, and everything around the control against the parent.
// Gives how many partly transparent pixels were checked.
int ExpectComposed(const QImage& image, const TVorlane& v, const PixelBuffer& buffer, int x0, int y0)
{
    int partial = 0;
    int failures = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QRgb want = kParent.rgb();
            const int cx = x - v.Left();
            const int cy = y - v.Top();
            if (cx >= 0 && cy >= 0 && cx < v.Width() && cy < v.Height()) {
                const int i = cx - x0;
                const int j = cy - y0;
                if (i >= 0 && j >= 0 && i < buffer.Width() && j < buffer.Height()) {
                    const PixelWord p = Vorlane::PixelAt(buffer, i, j);
                    want = Over(p, want);
                    const int a = Vorlane::AlphaOf(p);
                    partial += a != 0 && a != 255;
                }
            }
            const QRgb got = image.pixel(x, y) | 0xFF000000u;
            if (got != (want | 0xFF000000u) && ++failures <= 5)
                ADD_FAILURE() << "at (" << x << ", " << y << ") want " << std::hex << want << " got " << got;
        }
    }
    return partial;
}

TEST(TVorlanePaint, ATurnShowsTheParentInItsCornersAndBlendsItsRimExactly)
{
    TSolidParent parent(kParent);
    auto* v = new TVorlane(&parent);
    v->SetBounds(20, 15, 100, 100);
    auto bitmap = MarkedBitmap(100, 50);
    GivePicture(*v, bitmap.get());
    v->SetCenter(true);
    v->SetRotationAngle(45);
    ASSERT_EQ(v->RotatedBuffer().Width(), 107);
    ASSERT_EQ(v->RotatedBuffer().Height(), 107);

    const QImage image = RenderOf(parent);
    // Centred 107 in 100: origin -3, so buffer columns 3 to 102 show, 3 cut on the left and 4
    // on the right; rows alike.
    const int partial = ExpectComposed(image, *v, v->RotatedBuffer(), -3, -3);
    EXPECT_GT(partial, 0);
    // The uncovered corners are the parent's own colour, exactly.
    for (QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 99), QPoint(99, 99)})
        EXPECT_EQ(image.pixel(corner + QPoint(20, 15)) | 0xFF000000u, kParent.rgb()) << corner.x() << "," << corner.y();
}

TEST(TVorlanePaint, AnUnturnedPictureCentredInAWiderControlLeavesThreeAndFourColumns)
{
    TSolidParent parent(kParent);
    auto* v = new TVorlane(&parent);
    v->SetBounds(10, 10, 107, 60);
    auto bitmap = MarkedBitmap(100, 50);
    GivePicture(*v, bitmap.get());
    v->SetCenter(true);
    const QImage image = RenderOf(parent);
    for (int cx = 0; cx < 107; ++cx) {
        const QRgb got = image.pixel(10 + cx, 10 + 5) | 0xFF000000u;
        const QRgb want = (cx < 3 || cx >= 103) ? kParent.rgb() : MarkerRgb(cx - 3, 0);
        EXPECT_EQ(got, want) << "column " << cx;
    }
    // Rows: (60 - 50) / 2 = 5 above.
    EXPECT_EQ(image.pixel(10 + 50, 10 + 4) | 0xFF000000u, kParent.rgb());
    EXPECT_EQ(image.pixel(10 + 50, 10 + 5) | 0xFF000000u, MarkerRgb(47, 0));
}

TEST(TVorlanePaint, TheScaledPathComposesTheScaledBufferAtTheTopLeft)
{
    TSolidParent parent(kParent);
    auto* v = new TVorlane(&parent);
    v->SetBounds(5, 6, 50, 30);
    auto bitmap = MarkedBitmap(20, 10);
    GivePicture(*v, bitmap.get());
    v->SetCenter(true); // a stretched picture fills the client area, so centring moves nothing
    v->SetStretch(true);
    ASSERT_EQ(v->ScaledBuffer().Width(), 50);
    ASSERT_EQ(v->ScaledBuffer().Height(), 30);
    const int partial = ExpectComposed(RenderOf(parent), *v, v->ScaledBuffer(), 0, 0);
    EXPECT_GT(partial, 0); // the right and bottom margins fade
}

TEST(TVorlanePaint, TheMappedPathPutsTheFirstWordBottomLeft)
{
    TSolidParent parent(kParent);
    auto* v = new TVorlane(&parent);
    v->SetBounds(7, 9, 30, 20);
    auto bitmap = MarkedBitmap(10, 5);
    GivePicture(*v, bitmap.get());
    v->OnCustomMapping = [](TObject*, uint16_t, uint16_t, float&, float&) {};
    v->SetCustomMapping(true);
    const PixelBuffer& m = v->MappedBuffer();
    ASSERT_EQ(m.Width(), 30);
    ASSERT_EQ(m.Height(), 20);
    const QImage image = RenderOf(parent);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const PixelWord word = m.Words()[(20 - 1 - y) * 30 + x];
            ASSERT_EQ(image.pixel(7 + x, 9 + y) | 0xFF000000u, Over(word, kParent.rgb()) | 0xFF000000u)
                << x << ", " << y;
        }
    EXPECT_EQ(image.pixel(7, 9 + 19) | 0xFF000000u, Over(m.Words()[0], kParent.rgb()) | 0xFF000000u);
}

TEST(TVorlanePaint, AnEmptyBufferOrNoPictureDrawsNothingButTheDesignerFrame)
{
    TSolidParent parent(kParent);
    auto* v = new TVorlane(&parent);
    v->SetBounds(10, 10, 40, 30);
    auto bitmap = MarkedBitmap(20, 10);
    GivePicture(*v, bitmap.get());
    v->SetCustomMapping(true); // no handler: no mapped buffer, and no fallback to another path
    QImage image = RenderOf(parent);
    EXPECT_EQ(ExpectComposed(image, *v, PixelBuffer(), 0, 0), 0);

    v->SetPicture(nullptr);
    v->SetDesigning(true);
    image = RenderOf(parent);
    int framed = 0;
    for (int x = 10; x < 50; ++x)
        framed += (image.pixel(x, 10) | 0xFF000000u) != kParent.rgb();
    EXPECT_GT(framed, 0);
    EXPECT_EQ(image.pixel(30, 25) | 0xFF000000u, kParent.rgb());
}

// A picture with a zero side has no pixels, though its turned box has a size: nothing of the
// picture before it may stay in the mapped buffer or on screen.
TEST(TVorlanePaint, APictureWithAZeroSideLeavesNothingOfTheOldMapping)
{
    TSolidParent parent(kParent);
    auto* v = new TVorlane(&parent);
    v->SetBounds(10, 10, 40, 30);
    v->OnCustomMapping = [](TObject*, uint16_t au, uint16_t av, float& ax, float& ay) {
        ax = au;
        ay = av;
    };
    v->SetRotationAngle(30);
    v->SetCustomMapping(true);
    QImage red(23, 17, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    TBitmap redBitmap;
    redBitmap.SetImage(red);
    GivePicture(*v, &redBitmap);
    ASSERT_FALSE(v->MappedBuffer().IsEmpty());
    ASSERT_EQ(RenderOf(parent).pixel(12, 12) | 0xFF000000u, qRgb(255, 0, 0));

    TBitmap flat;
    flat.SetWidth(100);
    flat.SetHeight(0);
    GivePicture(*v, &flat);
    ASSERT_GT(v->RotatedWidth(), 0);
    EXPECT_TRUE(v->SourceBuffer().IsEmpty());
    EXPECT_TRUE(v->MappedBuffer().IsEmpty());
    EXPECT_EQ(ExpectComposed(RenderOf(parent), *v, PixelBuffer(), 0, 0), 0);
}

TEST(TVorlanePaint, PaintingIsGivenBackWhenPaintEndsInAnException)
{
    TSolidParent parent(kParent);
    auto* v = new TRecordingVorlane(&parent);
    v->SetBounds(0, 0, 20, 20);
    TFailingGraphic failing;
    failing.SetImage(MarkedImage(8, 8));
    GivePicture(*v, &failing); // angle 0: Paint hands the graphic to the platform to draw

    QImage image(20, 20, QImage::Format_RGB32);
    QPainter painter(&image);
    v->Canvas()->Attach(&painter, QRect(0, 0, 20, 20));
    TFailingGraphic::Armed = true;
    TFailingGraphic::Watched = v;
    EXPECT_THROW(v->Paint(), EInvalidGraphicOperation);
    TFailingGraphic::Armed = false;
    v->Canvas()->Detach();
    EXPECT_TRUE(TFailingGraphic::SeenPainting);
    EXPECT_FALSE(v->Painting());
}

} // namespace
