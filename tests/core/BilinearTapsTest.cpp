#include "BilinearTaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

using namespace Vorlane;

namespace {

TEST(FloorIndex, TruncatesNonNegativeValuesAndGivesMinusOneOtherwise)
{
    struct Case {
        float x;
        int32_t index;
    };
    const Case cases[] = {
        {-0.999f, -1}, {-1e-6f, -1},       {0.0f, 0},
        {-0.0f, 0},    {2.75f, 2},         {3.999f, 3},
        {1.0f, 1},     {65534.99f, 65534}, {std::numeric_limits<float>::quiet_NaN(), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloorIndex(c.x), c.index) << "x = " << c.x;
}

// Which taps read the picture of a 4 x 3 buffer, worked from the rim tables by hand:
// tl, tr, bl, br with 1 for the picture and 0 for the blend pixel.
TEST(EdgeRules, RotationAndMappingBlendOnAllFourSidesScalingOnlyRightAndBottom)
{
    struct Case {
        int col, row;
        const char* picture;
        const char* scaled;
    };
    const Case cases[] = {
        {1, 1, "1111", "1111"},    // inside
        {-1, 1, "0101", nullptr},  // left of the picture
        {1, -1, "0011", nullptr},  // above it
        {-1, -1, "0001", nullptr}, // above and left: only the bottom-right tap is inside
        {3, 1, "1010", "1010"},    // the last column
        {1, 2, "1100", "1100"},    // the last row
        {3, 2, "1000", "1000"},    // the bottom-right corner
        {0, 0, "1111", "1111"},
    };
    auto flags = [](TapsInside t) {
        return std::string{t.TopLeft ? '1' : '0', t.TopRight ? '1' : '0', t.BottomLeft ? '1' : '0',
                           t.BottomRight ? '1' : '0'};
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flags(TapsInsidePicture(c.col, c.row, 4, 3)), c.picture) << "col " << c.col << " row " << c.row;
        if (c.scaled)
            EXPECT_EQ(flags(TapsInsideScaled(c.col, c.row, 4, 3)), c.scaled) << "col " << c.col << " row " << c.row;
    }
}

TEST(TapsAt, ReadsThePictureWhereTheRuleSaysAndTheBlendPixelElsewhere)
{
    PixelBuffer b = PixelBuffer::Allocate(2, 2, false);
    ASSERT_FALSE(b.IsEmpty());
    b.RowWords(0)[0] = 1, b.RowWords(0)[1] = 2, b.RowWords(1)[0] = 3, b.RowWords(1)[1] = 4;
    const PixelWord blend = 0x00ABCDEFu;
    const FourTaps inside = TapsAt(b, 0, 0, TapsInsidePicture(0, 0, 2, 2), blend);
    EXPECT_EQ(inside.TopLeft, 1u);
    EXPECT_EQ(inside.TopRight, 2u);
    EXPECT_EQ(inside.BottomLeft, 3u);
    EXPECT_EQ(inside.BottomRight, 4u);
    const FourTaps corner = TapsAt(b, -1, -1, TapsInsidePicture(-1, -1, 2, 2), blend);
    EXPECT_EQ(corner.TopLeft, blend);
    EXPECT_EQ(corner.TopRight, blend);
    EXPECT_EQ(corner.BottomLeft, blend);
    EXPECT_EQ(corner.BottomRight, 1u);
}

TEST(WeightsOf, FormsEachProductFromTheFloatFractions)
{
    const TapWeights w = WeightsOf(0.25f, 0.5f);
    EXPECT_EQ(w.TopLeft, 0.375f);
    EXPECT_EQ(w.TopRight, 0.125f);
    EXPECT_EQ(w.BottomLeft, 0.375f);
    EXPECT_EQ(w.BottomRight, 0.125f);
}

TEST(BlendFour, RoundsHalfwayChannelsToEven)
{
    struct Case {
        uint32_t a, b, expected;
    };
    const Case cases[] = {{1, 2, 2}, {2, 3, 2}, {0, 255, 128}, {254, 255, 254}, {7, 7, 7}};
    for (const Case& c : cases) {
        // The same value in every channel shows that all four, alpha included, blend alike.
        const PixelWord got
            = BlendFour(c.a * 0x01010101u, c.b * 0x01010101u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0.5f, 0.5f, 0.0f, 0.0f);
        EXPECT_EQ(got, c.expected * 0x01010101u) << c.a << " and " << c.b;
    }
}

TEST(BlendFour, KeepsTheChannelsApart)
{
    const PixelWord tl = MakePixel(10, 20, 30, 40);
    const PixelWord br = MakePixel(50, 60, 70, 80);
    EXPECT_EQ(BlendFour(tl, 0, 0, br, 0.5f, 0.0f, 0.0f, 0.5f), MakePixel(30, 40, 50, 60));
    EXPECT_EQ(BlendFour(0, tl, 0, 0, 0.0f, 1.0f, 0.0f, 0.0f), tl);
    EXPECT_EQ(BlendFour(0, 0, tl, 0, 0.0f, 0.0f, 1.0f, 0.0f), tl);
}

TEST(BlendFour, FourEqualTapsGiveThatPixelForAnyWeights)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    const PixelWord pixels[] = {0xFFFFFFFFu, 0u, MakePixel(1, 128, 254, 77), 0x80808080u};
    for (PixelWord p : pixels) {
        for (float u : {0.0f, 1.0f, 0.5f})
            for (float v : {0.0f, 1.0f, 0.5f})
                EXPECT_EQ(BlendFour(p, p, p, p, WeightsOf(u, v)), p);
        for (int i = 0; i < 20000; ++i) {
            const float u = fraction(rng), v = fraction(rng);
            ASSERT_EQ(BlendFour(p, p, p, p, WeightsOf(u, v)), p) << std::hex << p << " u " << u << " v " << v;
        }
    }
}

TEST(BlendFour, HalfwayToTheBlendPixelHalvesAlphaAndMovesTheColour)
{
    const PixelWord opaque = MakePixel(100, 10, 0, 255);
    const PixelWord blend = BlendPixelOf(0x00050F33u); // red 0x33, green 0x0F, blue 0x05
    // red (100 + 51) / 2 = 75.5 -> 76, green (10 + 15) / 2 = 12.5 -> 12,
    // blue (0 + 5) / 2 = 2.5 -> 2, alpha 127.5 -> 128.
    EXPECT_EQ(BlendFour(opaque, blend, 0, 0, 0.5f, 0.5f, 0.0f, 0.0f), MakePixel(76, 12, 2, 128));
}

// Worked by hand: alpha as BlendFour's; colour the alpha-weighted mean of the taps' colours.
TEST(BlendFourPremultiplied, WeighsColourByAlpha)
{
    struct Case {
        const char* what;
        PixelWord tl, tr;
        float w1, w2;
        PixelWord expected;
    };
    const Case cases[] = {
        // Halfway to the blend pixel 0: alpha 127.5 -> 128, the colour stays the picture's.
        {"rim", MakePixel(100, 10, 0, 255), 0, 0.5f, 0.5f, MakePixel(100, 10, 0, 128)},
        // A = 153; red 25500 / 153 = 166.7 -> 167, green 5100 / 153 = 33.3 -> 33.
        {"alpha-weighted", MakePixel(200, 0, 0, 255), MakePixel(0, 200, 0, 51), 0.5f, 0.5f, MakePixel(167, 33, 0, 153)},
        // Equal alphas: (1 + 2) / 2 = 1.5 -> 2, (2 + 3) / 2 = 2.5 -> 2, (4 + 7) / 2 = 5.5 -> 6.
        {"ties to even", MakePixel(1, 2, 4, 100), MakePixel(2, 3, 7, 100), 0.5f, 0.5f, MakePixel(2, 2, 6, 100)},
        // A transparent tap's colour counts for nothing.
        {"clear tap", MakePixel(9, 99, 199, 80), MakePixel(255, 0, 255, 0), 0.75f, 0.25f, MakePixel(9, 99, 199, 60)},
        // Alpha 0: the colour is BlendFour's, (10 + 50) / 2 and so on.
        {"all clear", MakePixel(10, 20, 30, 0), MakePixel(50, 60, 70, 0), 0.5f, 0.5f, MakePixel(30, 40, 50, 0)},
        // Weight 1 beside a hair (as a quarter turn's copy takes it): the tap comes back,
        // although A = 255 * 2^-27 is not 0.
        {"near one-hot", MakePixel(10, 20, 30, 0), MakePixel(200, 200, 200, 255), 1.0f, 0x1p-27f,
         MakePixel(10, 20, 30, 0)},
        {"one-hot", MakePixel(10, 20, 30, 7), MakePixel(200, 200, 200, 255), 1.0f, 0.0f, MakePixel(10, 20, 30, 7)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendFourPremultiplied(c.tl, c.tr, 0, 0, c.w1, c.w2, 0.0f, 0.0f), c.expected)
            << c.what << ": " << std::hex << BlendFourPremultiplied(c.tl, c.tr, 0, 0, c.w1, c.w2, 0.0f, 0.0f);
}

TEST(BlendTaps, TakesTheFormTheBlendNames)
{
    const FourTaps taps{MakePixel(100, 10, 0, 255), BlendPixelOf(0x00FFFFFFu), 0, 0};
    const TapWeights w{0.5f, 0.5f, 0.0f, 0.0f};
    EXPECT_EQ(BlendTaps(taps, w, TapBlend(0x00FFFFFFu)), BlendFour(taps, w));
    EXPECT_EQ(BlendTaps(taps, w, PremultipliedTapBlend()), BlendFourPremultiplied(taps, w));
    EXPECT_EQ(PremultipliedTapBlend().Pixel, 0u);
}

TEST(PixelWord, TakesWordsApartAndBuildsThem)
{
    const PixelWord p = MakePixel(0x12, 0x34, 0x56, 0x78);
    EXPECT_EQ(p, 0x78563412u);
    EXPECT_EQ(RedOf(p), 0x12);
    EXPECT_EQ(GreenOf(p), 0x34);
    EXPECT_EQ(BlueOf(p), 0x56);
    EXPECT_EQ(AlphaOf(p), 0x78);
    EXPECT_EQ(BlendPixelOf(0xFF00FF80u), 0x0000FF80u);
}

} // namespace
