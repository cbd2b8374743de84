#include "Rotation.h"

#include "Geometry.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

using namespace Vorlane;
using VorlaneTest::MarkedPicture;
using VorlaneTest::Marker;

namespace {

constexpr PixelWord kBlend = 0x00336699u;

PixelBuffer Turn(const PixelBuffer& source, double degrees, PixelWord blend = kBlend,
                 TurnCentres centres = TurnCentres::HalfSizes)
{
    const double a = NormalizeAngle(degrees).AngleRadians;
    return RotateBuffer(source, a, RotatedWidth(source.Width(), source.Height(), a),
                        RotatedHeight(source.Width(), source.Height(), a), blend, centres);
}

// About the pixel centres every quarter and half turn is lossless: output pixel (x, y)
// of the turn counter-clockwise on screen shows the source pixel worked out by hand.
TEST(RotateBuffer, AboutThePixelCentresQuarterTurnsLoseNothing)
{
    struct Case {
        double degrees;
        bool transposed; // the box is h x w
        int (*col)(int x, int y, int w, int h);
        int (*row)(int x, int y, int w, int h);
    };
    const Case cases[] = {
        {0, false, [](int x, int, int, int) { return x; }, [](int, int y, int, int) { return y; }},
        {90, true, [](int, int y, int w, int) { return w - 1 - y; }, [](int x, int, int, int) { return x; }},
        {180, false, [](int x, int, int w, int) { return w - 1 - x; },
         [](int, int y, int, int h) { return h - 1 - y; }},
        {270, true, [](int, int y, int, int) { return y; }, [](int x, int, int, int h) { return h - 1 - x; }},
    };
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{4, 3}, Size{5, 7}, Size{6, 8}, Size{1, 1}, Size{1, 6}, Size{9, 2}}) {
        const PixelBuffer source = MarkedPicture(size.w, size.h);
        for (const Case& c : cases) {
            // The same turn however it is written.
            for (const double degrees : {c.degrees, c.degrees - 360, c.degrees + 720}) {
                SCOPED_TRACE(testing::Message() << size.w << " x " << size.h << " by " << degrees);
                const PixelBuffer r = Turn(source, degrees, kBlend, TurnCentres::PixelCentres);
                ASSERT_EQ(r.Width(), c.transposed ? size.h : size.w);
                ASSERT_EQ(r.Height(), c.transposed ? size.w : size.h);
                for (int y = 0; y < r.Height(); ++y)
                    for (int x = 0; x < r.Width(); ++x)
                        ASSERT_EQ(PixelAt(r, x, y), Marker(c.col(x, y, size.w, size.h), c.row(x, y, size.w, size.h)))
                            << x << ", " << y;
            }
        }
    }
}

// At other angles the centres move the samples: a 2 x 2 picture by 45 degrees into a
// 3 x 3 box. About the pixel centres the middle pixel is the picture's middle point, the
// four taps weighed alike; about half the sizes it is the point (1, 1 - sin 45) of the
// picture, 0.71 of the top-right pixel and 0.29 of the bottom-right one.
TEST(RotateBuffer, PixelCentresSampleHalfAPixelOver)
{
    PixelBuffer source = PixelBuffer::Allocate(2, 2, false);
    source.Row(0)[0] = MakePixel(0, 0, 0, 255);
    source.Row(0)[1] = MakePixel(100, 0, 0, 255);
    source.Row(1)[0] = MakePixel(0, 100, 0, 255);
    source.Row(1)[1] = MakePixel(0, 0, 100, 255);
    const double a = NormalizeAngle(45).AngleRadians;
    ASSERT_EQ(RotatedWidth(2, 2, a), 3);
    const PixelBuffer pixel = RotateBuffer(source, a, 3, 3, kBlend, TurnCentres::PixelCentres);
    EXPECT_EQ(PixelAt(pixel, 1, 1), MakePixel(25, 25, 25, 255));
    const PixelBuffer half = RotateBuffer(source, a, 3, 3, kBlend, TurnCentres::HalfSizes);
    EXPECT_EQ(PixelAt(half, 1, 1), MakePixel(71, 0, 29, 255));
}

// The centres sit at half the sizes with no half-pixel shift, so quarter and half turns
// map pixels one to one but leave the box's first row and/or column empty and drop the
// matching border of the picture.
TEST(RotateBuffer, QuarterAndHalfTurnsMovePixelsUnchanged)
{
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{4, 3}, Size{5, 7}, Size{2, 2}}) {
        const int W = size.w, H = size.h;
        const PixelBuffer source = MarkedPicture(W, H);
        SCOPED_TRACE(testing::Message() << W << " x " << H);

        const PixelBuffer r90 = Turn(source, 90);
        ASSERT_EQ(r90.Width(), H);
        ASSERT_EQ(r90.Height(), W);
        for (int y = 0; y < W; ++y)
            for (int x = 0; x < H; ++x)
                EXPECT_EQ(PixelAt(r90, x, y), y == 0 ? 0u : Marker(W - y, x)) << "90: " << x << ", " << y;

        const PixelBuffer r180 = Turn(source, 180);
        ASSERT_EQ(r180.Width(), W);
        ASSERT_EQ(r180.Height(), H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                EXPECT_EQ(PixelAt(r180, x, y), (x == 0 || y == 0) ? 0u : Marker(W - x, H - y))
                    << "180: " << x << ", " << y;

        const PixelBuffer r270 = Turn(source, 270);
        ASSERT_EQ(r270.Width(), H);
        ASSERT_EQ(r270.Height(), W);
        for (int y = 0; y < W; ++y)
            for (int x = 0; x < H; ++x)
                EXPECT_EQ(PixelAt(r270, x, y), x == 0 ? 0u : Marker(y, H - x)) << "270: " << x << ", " << y;
    }
}

TEST(RotateBuffer, FourByThreeAtNinetyShowsColumnsThreeToOne)
{
    // Worked by hand: the box is 3 x 4 and pixel (x, y) shows picture pixel (4 - y, x).
    const PixelBuffer r = Turn(MarkedPicture(4, 3), 90);
    ASSERT_EQ(r.Width(), 3);
    ASSERT_EQ(r.Height(), 4);
    // The top row is the last one in memory.
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(r.Words()[9 + x], 0u);
    EXPECT_EQ(PixelAt(r, 0, 1), Marker(3, 0));
    EXPECT_EQ(PixelAt(r, 2, 3), Marker(1, 2));
    EXPECT_EQ(r.Words()[0], Marker(1, 0)); // bottom-left comes first
}

TEST(RotateBuffer, OnePixelAtNinetyStaysEmpty)
{
    const PixelBuffer r = Turn(MarkedPicture(1, 1), 90);
    ASSERT_EQ(r.Width(), 1);
    ASSERT_EQ(r.Height(), 1);
    EXPECT_EQ(r.Words()[0], 0u);
}

TEST(RotateBuffer, FortyFiveDegreesLeavesTheCornersOutsideThePictureEmpty)
{
    // White picture, white blend colour: every computed pixel has colour 255 in each
    // channel, every pixel left alone is the empty word.
    const PixelBuffer source = VorlaneTest::SolidPicture(4, 3, 0xFFFFFFFFu);
    const PixelBuffer r = Turn(source, 45, BlendPixelOf(0xFFFFFF));
    ASSERT_EQ(r.Width(), 5);
    ASSERT_EQ(r.Height(), 5);
    const bool empty[5][5] = {
        // x: 0      1      2      3      4
        {true, true, false, true, true},     // y = 0
        {true, false, false, false, true},   // y = 1
        {false, false, false, false, false}, // y = 2
        {false, false, false, false, false}, // y = 3
        {false, false, false, false, true},  // y = 4
    };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const PixelWord p = PixelAt(r, x, y);
            if (empty[y][x])
                EXPECT_EQ(p, 0u) << x << ", " << y;
            else
                EXPECT_EQ(p & 0x00FFFFFFu, 0x00FFFFFFu) << x << ", " << y;
        }
}

TEST(RotateBuffer, TheBlendColourReachesOnlyTheRim)
{
    const PixelBuffer source = VorlaneTest::SolidPicture(20, 13, MakePixel(200, 40, 90, 255));
    const PixelBuffer a = Turn(source, 30, BlendPixelOf(0x000000));
    const PixelBuffer b = Turn(source, 30, BlendPixelOf(0xFFFFFF));
    ASSERT_EQ(a.WordCount(), b.WordCount());
    int rim = 0, inside = 0;
    for (size_t i = 0; i < a.WordCount(); ++i) {
        const PixelWord pa = a.Words()[i], pb = b.Words()[i];
        ASSERT_EQ(AlphaOf(pa), AlphaOf(pb)) << i;
        if (AlphaOf(pa) == 255) {
            ASSERT_EQ(pa, pb) << i;
            ASSERT_EQ(pa, source.Words()[0]) << i;
            ++inside;
        } else if (pa != pb) {
            // Toward black on one side, toward white on the other.
            EXPECT_LE(RedOf(pa), 200);
            EXPECT_GE(RedOf(pb), 200);
            EXPECT_LE(GreenOf(pa), GreenOf(pb));
            ++rim;
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_GT(rim, 20);
}

TEST(RotateBuffer, NothingToBuildGivesAnEmptyBuffer)
{
    const PixelBuffer source = MarkedPicture(4, 3);
    const double a = NormalizeAngle(30).AngleRadians;
    EXPECT_TRUE(RotateBuffer(PixelBuffer::Empty(), a, 5, 5, kBlend).IsEmpty());
    EXPECT_TRUE(RotateBuffer(source, a, 0, 5, kBlend).IsEmpty());
    EXPECT_TRUE(RotateBuffer(source, a, 5, 0, kBlend).IsEmpty());
    VorlaneTest::FailingAllocations failing;
    EXPECT_TRUE(RotateBuffer(source, a, 5, 5, kBlend).IsEmpty());
}

TEST(RotateBuffer, ABoxLargerThanTheGeometrySaysNeverReadsPastTheSource)
{
    // The turned size is passed in; whatever it is, the source is read by its own size.
    const PixelBuffer source = MarkedPicture(3, 2);
    const PixelBuffer r = RotateBuffer(source, NormalizeAngle(10).AngleRadians, 40, 30, kBlend);
    ASSERT_EQ(r.Width(), 40);
    ASSERT_EQ(r.Height(), 30);
    EXPECT_EQ(PixelAt(r, 0, 0), 0u);
}

} // namespace
