/*
 * Checks how picture pixels are laid over the bytes of a surface, from a single pixel up to a
 * whole buffer. The single-pixel blend is compared with an exact integer formula. The buffer tests
 * then rely on opaque pixels that carry their own index, so a wrong row, column or byte order
 * shows in the result. Surfaces start filled with a marker byte or with known random bytes, which
 * also exposes writes to padding, to a fourth byte or outside the overlap. Placement at an offset
 * is checked against a slow pixel-by-pixel walk as well as worked positions.
 */
#include "Compositing.h"

#include "TestPictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

using namespace Vorlane;

namespace {

// Blends one grey pixel over one grey background. With equal inputs the three bytes must come out
// equal, so one of them can stand for the result.
uint8_t Composed(uint8_t background, uint8_t picture, uint8_t alpha)
{
    uint8_t bgr[3] = {background, background, background};
    CompositePixel(MakePixel(picture, picture, picture, alpha), bgr);
    EXPECT_EQ(bgr[0], bgr[1]);
    EXPECT_EQ(bgr[1], bgr[2]);
    return bgr[0];
}

TEST(CompositePixel, MatchesTheIntegerFormForEveryAlphaAndBytePair)
{
    // Alpha 0 and 255 are left out here; the last two worked values below cover them.
    for (int a = 1; a <= 254; ++a)
        for (int d = 0; d < 256; ++d)
            for (int s = 0; s < 256; ++s) {
                uint8_t bgr[3] = {static_cast<uint8_t>(d), static_cast<uint8_t>(d), static_cast<uint8_t>(d)};
                CompositePixel(MakePixel(static_cast<uint8_t>(s), static_cast<uint8_t>(s), static_cast<uint8_t>(s),
                                         static_cast<uint8_t>(a)),
                               bgr);
                // Adding 127 before the division rounds to the nearest integer, and as 255 is odd
                // there are no ties. Background 50, picture 200 and alpha 100 give 7750 + 20000 =
                // 27750, then 27877 / 255 = 109.
                const int expected = (d * (255 - a) + s * a + 127) / 255;
                // A plain comparison keeps the roughly 16.6 million rounds cheap, and FAIL leaves
                // the test at the first mismatch instead of reporting each one.
                if (bgr[0] != expected || bgr[1] != expected || bgr[2] != expected)
                    FAIL() << "alpha " << a << " background " << d << " picture " << s << ": got " << int(bgr[0])
                           << ", expected " << expected;
            }
}

TEST(CompositePixel, WorkedValues)
{
    struct Case {
        uint8_t background, picture, alpha, expected;
    };
    // Pictures 128 and 127 at alpha 1 over black sit on either side of the rounding step: 255 /
    // 255 = 1, but 254 / 255 = 0.
    const Case cases[] = {
        {0, 255, 128, 128}, {0, 255, 127, 127},  {0, 128, 1, 1},
        {0, 127, 1, 0},     {255, 0, 64, 191},   {50, 200, 100, 109}, // 27750 / 255 = 108.8
        {77, 200, 0, 77},   {77, 200, 255, 200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Composed(c.background, c.picture, c.alpha), c.expected)
            << int(c.background) << " under " << int(c.picture) << " at alpha " << int(c.alpha);
}

TEST(CompositePixel, WritesBlueGreenRedAndNeverAlpha)
{
    uint8_t bgra[4] = {9, 9, 9, 0xEE};
    CompositePixel(MakePixel(1, 2, 3, 255), bgra);
    EXPECT_EQ(bgra[0], 3);
    EXPECT_EQ(bgra[1], 2);
    EXPECT_EQ(bgra[2], 1);
    EXPECT_EQ(bgra[3], 0xEE);

    uint8_t mixed[3] = {0, 100, 255};
    CompositePixel(MakePixel(255, 0, 0, 128), mixed); // red 255 over 255, green 0 over 100, blue 0 over 0
    EXPECT_EQ(mixed[0], 0);
    EXPECT_EQ(mixed[1], 50); // (100 * 127 + 127) / 255 = 50.3
    EXPECT_EQ(mixed[2], 255);
}

// A top-down surface of w x h pixels with padded rows; every byte starts as 0xEE so
// that a byte written by mistake shows.
struct TestSurface {
    int W, H, Bpp;
    ptrdiff_t Stride;
    std::vector<uint8_t> Bytes;

    // Stride must stay declared before Bytes, since members are initialised in declaration order
    // and Bytes takes its size from it. The 5 extra bytes make a walk that assumes rows of w * bpp
    // bytes go astray.
    TestSurface(int w, int h, int bpp) : W(w), H(h), Bpp(bpp), Stride(w * bpp + 5), Bytes(size_t(Stride) * h, 0xEE) {}
    Surface TopDown() { return {Bytes.data(), Stride, W, H, Bpp}; }
    // The same memory seen bottom row first, as a 32-bit bottom-up image lies.
    Surface BottomUp() { return {Bytes.data() + (H - 1) * Stride, -Stride, W, H, Bpp}; }
    // Counts rows in memory order, so for a BottomUp surface row y is found at H - 1 - y.
    uint8_t* Pixel(int x, int y) { return Bytes.data() + y * Stride + x * Bpp; }
};

// Red holds the index itself, so byte 2 of a surface pixel tells which word landed there. Alpha
// 255 makes the result independent of the background.
PixelWord Opaque(int i)
{
    return MakePixel(static_cast<uint8_t>(i), static_cast<uint8_t>(i + 50), static_cast<uint8_t>(i + 100), 255);
}

TEST(ComposeMapped, WordIndexMeetsClientPixelBottomUp)
{
    for (int bpp : {3, 4}) {
        PixelBuffer m = PixelBuffer::Allocate(3, 2, false);
        for (int i = 0; i < 6; ++i)
            m.Words()[i] = Opaque(i);
        TestSurface s(3, 2, bpp);
        ComposeMapped(m, s.TopDown());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // Surface row 0 takes words 3 to 5 and row 1 takes words 0 to 2.
                const PixelWord word = Opaque((2 - 1 - y) * 3 + x);
                const uint8_t* p = s.Pixel(x, y);
                EXPECT_EQ(p[0], BlueOf(word)) << bpp << ": " << x << ", " << y;
                EXPECT_EQ(p[2], RedOf(word)) << bpp << ": " << x << ", " << y;
                // With 3 bytes a pixel, p[3] is already the next pixel or the padding, so it is
                // checked only for 4.
                if (bpp == 4) {
                    EXPECT_EQ(p[3], 0xEE);
                }
            }
        EXPECT_EQ(s.Pixel(0, 1)[2], 0);    // the first word lands bottom-left
        EXPECT_EQ(s.Pixel(2, 0)[2], 5);    // the last top-right
        EXPECT_EQ(s.Bytes[3 * bpp], 0xEE); // padding untouched
    }
}

TEST(ComposeMapped, FollowsABottomUpSurface)
{
    PixelBuffer m = PixelBuffer::Allocate(2, 2, false);
    for (int i = 0; i < 4; ++i)
        m.Words()[i] = Opaque(i);
    TestSurface s(2, 2, 4);
    ComposeMapped(m, s.BottomUp());
    // Memory row 0 is the bottom row, so memory order and word order agree.
    EXPECT_EQ(s.Bytes[2], 0);
    EXPECT_EQ(s.Bytes[4 + 2], 1);
    EXPECT_EQ(s.Bytes[s.Stride + 2], 2);
    EXPECT_EQ(s.Bytes[s.Stride + 4 + 2], 3);
}

TEST(ComposeMapped, ABufferOfAnotherSizeComposesNothing)
{
    // Opaque black would turn any byte it reached from 0xEE to 0, so a partial copy could not go
    // unnoticed.
    const PixelBuffer m = VorlaneTest::SolidPicture(3, 2, 0xFF000000u);
    for (auto [w, h] : {std::pair{2, 2}, std::pair{3, 3}, std::pair{4, 2}}) {
        TestSurface s(w, h, 4);
        ComposeMapped(m, s.TopDown());
        for (uint8_t b : s.Bytes)
            ASSERT_EQ(b, 0xEE) << w << " x " << h;
    }
    // This surface has the picture's size, so only the empty buffer, and then the unsupported
    // pixel size, can be what stops the writing.
    TestSurface s(3, 2, 4);
    ComposeMapped(PixelBuffer::Empty(), s.TopDown());
    Surface odd = s.TopDown();
    odd.BytesPerPixel = 2;
    ComposeMapped(m, odd);
    for (uint8_t b : s.Bytes)
        ASSERT_EQ(b, 0xEE);
}

TEST(ComposeAt, CentringAWiderPictureCutsItOnBothSides)
{
    // Client 100 wide, picture 107: origin (100 - 107) / 2 = -3, columns 3..102 shown.
    PixelBuffer wide = PixelBuffer::Allocate(107, 1, false);
    for (int i = 0; i < 107; ++i)
        wide.RowWords(0)[i] = Opaque(i);
    TestSurface s(100, 1, 3);
    ComposeAt(wide, -3, 0, s.TopDown());
    EXPECT_EQ(s.Pixel(0, 0)[2], 3);
    EXPECT_EQ(s.Pixel(99, 0)[2], 102);
    // Byte 300 is the first padding byte, just after 100 pixels of 3 bytes.
    EXPECT_EQ(s.Bytes[300], 0xEE);

    // Client 107, picture 100: origin 3, three background columns left and four right.
    PixelBuffer narrow = PixelBuffer::Allocate(100, 1, false);
    for (int i = 0; i < 100; ++i)
        narrow.RowWords(0)[i] = Opaque(i);
    TestSurface t(107, 1, 3);
    ComposeAt(narrow, 3, 0, t.TopDown());
    for (int x : {0, 1, 2, 103, 104, 105, 106})
        EXPECT_EQ(t.Pixel(x, 0)[2], 0xEE) << x;
    EXPECT_EQ(t.Pixel(3, 0)[2], 0);
    EXPECT_EQ(t.Pixel(102, 0)[2], 99);
}

// The walk written out literally: every row and column up to the client size plus the
// origin's magnitude, skipping whatever lands outside.
void ReferenceComposeAt(const PixelBuffer& b, int X, int Y, TestSurface& s)
{
    const int W = b.Width(), H = b.Height();
    // A negative origin needs the longer bound: with Y = -2 and a surface 3 high, its last row
    // takes buffer row 4, which is below 3 + 2. The origin must not be INT32_MIN, whose magnitude
    // does not fit an int.
    for (int j = 0; j < s.H + std::abs(Y); ++j) {
        if (!(Y + j >= 0 && Y + j < s.H && j < H))
            continue;
        for (int i = 0; i < s.W + std::abs(X); ++i) {
            if (!(X + i >= 0 && X + i < s.W && i < W))
                continue;
            CompositePixel(PixelAt(b, i, j), s.Pixel(X + i, Y + j));
        }
    }
}

TEST(ComposeAt, MatchesTheLiteralWalkForEveryOrigin)
{
    const PixelBuffer b = VorlaneTest::RandomPicture(5, 4, 31);
    for (int bpp : {3, 4})
        for (int y = -6; y <= 6; ++y)
            for (int x = -8; x <= 8; ++x) {
                TestSurface expected(6, 3, bpp), got(6, 3, bpp);
                std::mt19937 rng(x * 100 + y);
                // Both surfaces get the same random bytes, padding included, so comparing all of
                // Bytes also proves that nothing outside the overlap changed.
                for (size_t i = 0; i < expected.Bytes.size(); ++i)
                    expected.Bytes[i] = got.Bytes[i] = static_cast<uint8_t>(rng());
                ReferenceComposeAt(b, x, y, expected);
                ComposeAt(b, x, y, got.TopDown());
                ASSERT_EQ(got.Bytes, expected.Bytes) << "origin " << x << ", " << y << ", " << bpp << " bytes";
            }
}

TEST(ComposeAt, FollowsANegativeStrideAndSurvivesExtremeOrigins)
{
    const PixelBuffer b = VorlaneTest::SolidPicture(2, 2, Opaque(7));
    TestSurface s(3, 3, 3);
    ComposeAt(b, 1, 1, s.BottomUp()); // top-left of the buffer on surface (1, 1)
    // Bottom-up memory: surface row y lies at memory row H - 1 - y.
    EXPECT_EQ(s.Bytes[(3 - 1 - 1) * s.Stride + 3 + 2], 7);
    EXPECT_EQ(s.Bytes[(3 - 1 - 2) * s.Stride + 6 + 2], 7);
    EXPECT_EQ(s.Bytes[(3 - 1 - 0) * s.Stride + 2], 0xEE);

    // At these origins the picture lies wholly outside, and adding a size to INT32_MAX or negating
    // INT32_MIN would overflow 32 bits; nothing may be written.
    TestSurface t(3, 3, 4);
    for (auto [x, y] :
         {std::pair{INT32_MIN, 0}, std::pair{INT32_MAX, 0}, std::pair{0, INT32_MIN}, std::pair{0, INT32_MAX}})
        ComposeAt(b, x, y, t.TopDown());
    for (uint8_t byte : t.Bytes)
        ASSERT_EQ(byte, 0xEE);
}

} // namespace
