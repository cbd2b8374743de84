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
