#include "AlphaRecovery.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Vorlane;

namespace {

constexpr PixelWord kBlend = 0x00336699u;

TEST(UnmixPixel, RecoversColourAndAlphaFromTheTwoCaptures)
{
    struct Case {
        const char* what;
        uint8_t Rr, Gr, Br, Rb, Gb, Bb;
        PixelWord expected;
    };
    const Case cases[] = {
        {"opaque", 10, 20, 30, 10, 20, 30, MakePixel(10, 20, 30, 255)},
        {"opaque white", 255, 255, 255, 255, 255, 255, 0xFFFFFFFFu},
        {"undrawn", 255, 0, 0, 0, 0, 255, kBlend},
        {"half black", 128, 0, 0, 0, 0, 128, MakePixel(0, 0, 0, 127)},
        {"half white", 255, 128, 128, 128, 128, 255, MakePixel(255, 255, 255, 128)},
        // Reds agree, so alpha is 255: red from either, green Gb, blue Br.
        {"reds agree", 50, 60, 70, 50, 61, 72, MakePixel(50, 61, 70, 255)},
        // (200, 100, 40) at alpha 64: over red 241, 25, 10; over blue 50, 25, 201.
        // 50 * 255 / 64 = 199.2, 25 * 255 / 64 = 99.6, 10 * 255 / 64 = 39.8, truncated.
        {"quarter covered", 241, 25, 10, 50, 25, 201, MakePixel(199, 99, 39, 64)},
        // Alpha 55 and a green quotient of 463: saturates rather than wrapping to 207.
        {"quotient over 255", 200, 100, 0, 0, 100, 255, MakePixel(0, 255, 0, 55)},
        // No opacity explains these: the reds give an alpha of 0.
        {"red one below", 100, 0, 0, 101, 0, 255, kBlend},
        {"255 against 0", 255, 5, 0, 0, 0, 255, kBlend},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnmixPixel(c.Rr, c.Gr, c.Br, c.Rb, c.Gb, c.Bb, kBlend), c.expected) << c.what;
}

TEST(UnmixPixel, DecidesOpacityFromTheRedsAlone)
{
    // Same reds, so the same alpha, whatever the blues say.
    for (int bb = 0; bb < 256; ++bb)
        EXPECT_EQ(AlphaOf(UnmixPixel(128, 0, 0, 0, 0, static_cast<uint8_t>(bb), kBlend)), 127) << bb;
}

// Two captures of a 2 x 2 picture, rows top-down with a padded stride, 3 bytes a pixel
// in blue, green, red order: opaque pixels (identical in both) and one undrawn one.
struct Captures {
    static constexpr ptrdiff_t kStride = 8;
    std::vector<uint8_t> red = std::vector<uint8_t>(2 * kStride, 0xEE);
    std::vector<uint8_t> blue = std::vector<uint8_t>(2 * kStride, 0xEE);

    void Set(int col, int row, uint8_t r, uint8_t g, uint8_t b, bool undrawn = false)
    {
        uint8_t* pr = red.data() + row * kStride + 3 * col;
        uint8_t* pb = blue.data() + row * kStride + 3 * col;
        if (undrawn) {
            pr[0] = 0, pr[1] = 0, pr[2] = 255;
            pb[0] = 255, pb[1] = 0, pb[2] = 0;
        } else {
            pr[0] = pb[0] = b;
            pr[1] = pb[1] = g;
            pr[2] = pb[2] = r;
        }
    }
};

TEST(UnmixCaptures, BuildsTheBufferFromTheBottomRowUp)
{
    Captures c;
    c.Set(0, 0, 1, 2, 3);
    c.Set(1, 0, 4, 5, 6);
    c.Set(0, 1, 7, 8, 9);
    c.Set(1, 1, 0, 0, 0, true);
    const PixelBuffer b
        = UnmixCaptures(c.red.data(), Captures::kStride, c.blue.data(), Captures::kStride, 2, 2, kBlend);
    ASSERT_EQ(b.Width(), 2);
    ASSERT_EQ(b.Height(), 2);
    // Memory order: bottom-left, bottom-right, top-left, top-right.
    EXPECT_EQ(b.Words()[0], MakePixel(7, 8, 9, 255));
    EXPECT_EQ(b.Words()[1], kBlend);
    EXPECT_EQ(b.Words()[2], MakePixel(1, 2, 3, 255));
    EXPECT_EQ(b.Words()[3], MakePixel(4, 5, 6, 255));
}

TEST(UnmixCaptures, FollowsANegativeStride)
{
    // The same picture stored bottom row first, walked from its top row backwards.
    Captures c;
    c.Set(0, 0, 7, 8, 9); // memory row 0 is the picture's bottom row
    c.Set(1, 0, 10, 11, 12);
    c.Set(0, 1, 1, 2, 3);
    c.Set(1, 1, 4, 5, 6);
    const PixelBuffer b = UnmixCaptures(c.red.data() + Captures::kStride, -Captures::kStride,
                                        c.blue.data() + Captures::kStride, -Captures::kStride, 2, 2, kBlend);
    ASSERT_EQ(b.Width(), 2);
    EXPECT_EQ(PixelAt(b, 0, 0), MakePixel(1, 2, 3, 255));
    EXPECT_EQ(PixelAt(b, 1, 1), MakePixel(10, 11, 12, 255));
}

TEST(UnmixCaptures, NoPixelsGiveAnEmptyBuffer)
{
    Captures c;
    EXPECT_TRUE(UnmixCaptures(c.red.data(), 8, c.blue.data(), 8, 0, 2, kBlend).IsEmpty());
    EXPECT_TRUE(UnmixCaptures(c.red.data(), 8, c.blue.data(), 8, 2, 0, kBlend).IsEmpty());
    EXPECT_TRUE(UnmixCaptures(nullptr, 8, c.blue.data(), 8, 2, 2, kBlend).IsEmpty());
    EXPECT_TRUE(UnmixCaptures(c.red.data(), 8, nullptr, 8, 2, 2, kBlend).IsEmpty());
}

} // namespace
