/*
 * Checks how MapBuffer builds a client-sized picture: for each client pixel it proposes a source
 * point, lets the handler change it through the two references, then samples the source there. The
 * handlers here record the calls, leave the proposal alone, overwrite it or throw. Where only the
 * sampling matters the client is 1 x 1, so a single word holds the whole outcome.
 */
#include "Mapping.h"

#include "Scaling.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace Vorlane;
using VorlaneTest::MarkedPicture;
using VorlaneTest::Marker;

namespace {

// Goes in as a pixel word as it stands, not through BlendPixelOf. No expected value below depends
// on its channels.
constexpr PixelWord kBlend = 0x00336699u;

// The rows are stored bottom-up, so this order fills the words from first to last, while av still
// counts from the top: for height 2 it starts at 1.
TEST(MapBuffer, AsksForEveryClientPixelBottomRowFirst)
{
    std::vector<std::pair<int, int>> calls;
    const PixelBuffer m = MapBuffer(MarkedPicture(2, 2), 3, 2, kBlend,
                                    [&](uint16_t au, uint16_t av, float&, float&) { calls.emplace_back(au, av); });
    const std::vector<std::pair<int, int>> expected = {{0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}};
    EXPECT_EQ(calls, expected);
    ASSERT_EQ(m.Width(), 3);
    ASSERT_EQ(m.Height(), 2);
}

// The proposal is the client coordinate times source size over client size, with no half-pixel
// shift: 99 * 50 / 100 = 49.5, which lies past the last column, 49.
TEST(MapBuffer, ProposesThePointOfAPlainStretch)
{
    // No proposal here is negative, so -7 left in place would show that the handler was never
    // asked for this pixel.
    float seenX = -7, seenY = -7;
    const PixelBuffer m
        = MapBuffer(MarkedPicture(50, 50), 100, 100, kBlend, [&](uint16_t au, uint16_t av, float& ax, float& ay) {
              if (au == 99 && av == 0) {
                  seenX = ax;
                  seenY = ay;
              }
          });
    EXPECT_EQ(seenX, 49.5f);
    EXPECT_EQ(seenY, 0.0f);
}

TEST(MapBuffer, AnUntouchedProposalGivesThePictureStretchedOverTheClient)
{
    // The proposal is the scaler's own point, and the mapping's extra left and top rules
    // never fire for non-negative points, so both resamplers must agree word for word.
    const PixelBuffer source = VorlaneTest::RandomPicture(7, 5, 21);
    for (const TapBlend blend : {TapBlend(kBlend), PremultipliedTapBlend()}) {
        const PixelBuffer mapped = MapBuffer(source, 23, 11, blend, [](uint16_t, uint16_t, float&, float&) {});
        const PixelBuffer scaled = ScaleBuffer(source, 23, 11, blend);
        // The loop indexes both buffers by the count of one, so differing counts must stop the
        // test first.
        ASSERT_EQ(mapped.WordCount(), scaled.WordCount());
        for (size_t i = 0; i < mapped.WordCount(); ++i)
            ASSERT_EQ(mapped.Words()[i], scaled.Words()[i]) << i << (blend.Premultiplied ? " premultiplied" : "");
    }
}

// Half a pixel left of an opaque red picture: straight, the rim drifts toward the blend colour;
// premultiplied, it keeps the picture's colour. Alpha is 127.5 -> 128 either way; toward the blend
// pixel red is (255 + 0x99) / 2 = 204, green (0 + 0x66) / 2 = 51, blue (0 + 0x33) / 2 = 25.5 -> 26.
TEST(MapBuffer, PremultipliedRimsTakeNoColourFromOutside)
{
    const PixelBuffer red = VorlaneTest::SolidPicture(2, 1, MakePixel(255, 0, 0, 255));
    auto halfLeft = [](uint16_t, uint16_t, float& ax, float& ay) {
        ax = -0.5f;
        ay = 0.0f;
    };
    EXPECT_EQ(PixelAt(MapBuffer(red, 1, 1, BlendPixelOf(0x00336699u), halfLeft), 0, 0), MakePixel(204, 51, 26, 128));
    // The outside tap has alpha 0 and so no weight in the colour; only the alpha is halved. The
    // expected word holds the full red, not red scaled by alpha.
    EXPECT_EQ(PixelAt(MapBuffer(red, 1, 1, PremultipliedTapBlend(), halfLeft), 0, 0), MakePixel(255, 0, 0, 128));
}

// Client coordinates replace the proposal, so nothing is stretched: columns 3 and 4 and rows 2 and
// 3 lie a whole pixel or more past the 3 x 2 picture and stay 0.
TEST(MapBuffer, IdentityHandlerShowsThePictureAtTheTopLeftAndNothingElse)
{
    const PixelBuffer m
        = MapBuffer(MarkedPicture(3, 2), 5, 4, kBlend, [](uint16_t au, uint16_t av, float& ax, float& ay) {
              ax = au;
              ay = av;
          });
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(PixelAt(m, x, y), (x < 3 && y < 2) ? Marker(x, y) : 0u) << x << ", " << y;
    EXPECT_EQ(m.Words()[0], 0u); // the bottom-left client pixel lies below the picture
}

// The limits themselves count as outside: on a picture 4 wide, x must lie strictly between -1 and
// 4. Comparisons with a NaN are false, so a check written as "is it outside" would let one through
// to the sampling.
TEST(MapBuffer, PointsAPixelOrMoreOutsideOrNotANumberStayTransparent)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const PixelBuffer source = VorlaneTest::SolidPicture(4, 3, MakePixel(100, 10, 0, 255));
    struct Case {
        float ax, ay;
    };
    const Case cases[] = {{-1.0f, 0.0f}, {4.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 3.0f},
                          {-5.0f, 1.0f}, {nan, 1.0f},  {1.0f, nan},   {nan, nan}};
    for (const Case& c : cases) {
        const PixelBuffer m = MapBuffer(source, 1, 1, kBlend, [&](uint16_t, uint16_t, float& ax, float& ay) {
            ax = c.ax;
            ay = c.ay;
        });
        // An empty buffer has no word to read, so the 0 below must come from a pixel that was
        // built.
        ASSERT_EQ(m.WordCount(), 1u);
        EXPECT_EQ(m.Words()[0], 0u) << c.ax << ", " << c.ay;
    }
}

TEST(MapBuffer, PointsLessThanAPixelOutsideBlendOnAllFourSides)
{
    const PixelBuffer source = VorlaneTest::SolidPicture(4, 3, MakePixel(100, 10, 0, 255));
    // The channels are picked so that each average ends in .5 and shows ties going to even: 2.5
    // gives 2, where rounding halves up would give 3.
    const PixelWord blend = MakePixel(51, 21, 5, 0);
    // Half picture, half blend: 75.5 -> 76, 15.5 -> 16, 2.5 -> 2, 127.5 -> 128.
    const PixelWord half = MakePixel(76, 16, 2, 128);
    struct Case {
        float ax, ay;
    };
    // One point for each side. At x = 3.5, column 3 gives one half and the missing column 4 the
    // other, which the blend pixel fills.
    const Case cases[] = {{-0.5f, 0.0f}, {3.5f, 0.0f}, {0.0f, -0.5f}, {1.0f, 2.5f}};
    for (const Case& c : cases) {
        const PixelBuffer m = MapBuffer(source, 1, 1, blend, [&](uint16_t, uint16_t, float& ax, float& ay) {
            ax = c.ax;
            ay = c.ay;
        });
        EXPECT_EQ(m.Words()[0], half) << c.ax << ", " << c.ay;
    }
}

// The fifth of 36 calls throws, and the count staying at 5 shows that no further pixel is asked
// for.
TEST(MapBuffer, AThrowingHandlerPassesTheExceptionThrough)
{
    int calls = 0;
    auto build = [&] {
        return MapBuffer(MarkedPicture(4, 3), 6, 6, kBlend, [&](uint16_t, uint16_t, float&, float&) {
            if (++calls == 5)
                throw std::runtime_error("handler failed");
        });
    };
    EXPECT_THROW((void)build(), std::runtime_error);
    EXPECT_EQ(calls, 5);
}

// Covers an empty source, a zero width, a zero height and a refused allocation. One counter serves
// all four, so a handler call in any of them fails the last check.
TEST(MapBuffer, NothingToBuildMeansNoHandlerCall)
{
    int calls = 0;
    auto count = [&](uint16_t, uint16_t, float&, float&) { ++calls; };
    const PixelBuffer source = MarkedPicture(4, 3);
    EXPECT_TRUE(MapBuffer(PixelBuffer::Empty(), 5, 5, kBlend, count).IsEmpty());
    EXPECT_TRUE(MapBuffer(source, 0, 5, kBlend, count).IsEmpty());
    EXPECT_TRUE(MapBuffer(source, 5, 0, kBlend, count).IsEmpty());
    {
        // The source already exists at this point, so the refusal meets the allocation of the
        // result; the result must be in hand before the first handler call.
        VorlaneTest::FailingAllocations failing;
        EXPECT_TRUE(MapBuffer(source, 5, 5, kBlend, count).IsEmpty());
    }
    EXPECT_EQ(calls, 0);
}

} // namespace
