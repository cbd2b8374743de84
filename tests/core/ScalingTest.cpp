#include "Scaling.h"

#include "TestPictures.h"

#include <gtest/gtest.h>

using namespace Vorlane;
using VorlaneTest::MarkedPicture;
using VorlaneTest::Marker;

namespace {

constexpr PixelWord kBlend = 0x00336699u;

TEST(ScaleBuffer, SameSizeCopiesPixelForPixel)
{
    const PixelBuffer source = VorlaneTest::RandomPicture(9, 5, 3);
    const PixelBuffer s = ScaleBuffer(source, 9, 5, kBlend);
    ASSERT_EQ(s.Width(), 9);
    ASSERT_EQ(s.Height(), 5);
    for (size_t i = 0; i < s.WordCount(); ++i)
        EXPECT_EQ(s.Words()[i], source.Words()[i]) << i;
}

TEST(ScaleBuffer, HalvingSamplesEveryOtherPixel)
{
    const PixelBuffer s = ScaleBuffer(MarkedPicture(4, 4), 2, 2, kBlend);
    ASSERT_EQ(s.Width(), 2);
    EXPECT_EQ(PixelAt(s, 0, 0), Marker(0, 0));
    EXPECT_EQ(PixelAt(s, 1, 0), Marker(2, 0));
    EXPECT_EQ(PixelAt(s, 0, 1), Marker(0, 2));
    EXPECT_EQ(PixelAt(s, 1, 1), Marker(2, 2));
    EXPECT_EQ(s.Words()[0], Marker(0, 2)); // bottom-left first
}

TEST(ScaleBuffer, DoublingFadesTheRightAndBottomMarginsOnly)
{
    PixelBuffer source = PixelBuffer::Allocate(2, 2, false);
    source.RowWords(0)[0] = MakePixel(1, 2, 3, 255);
    source.RowWords(0)[1] = MakePixel(100, 10, 0, 255);
    source.RowWords(1)[0] = MakePixel(4, 5, 6, 255);
    source.RowWords(1)[1] = MakePixel(200, 0, 255, 255);
    const PixelWord blend = MakePixel(51, 21, 5, 0);

    const PixelBuffer s = ScaleBuffer(source, 4, 4, blend);
    ASSERT_EQ(s.Width(), 4);
    ASSERT_EQ(s.Height(), 4);
    // Left and top margins take no blend colour.
    EXPECT_EQ(PixelAt(s, 0, 0), MakePixel(1, 2, 3, 255));
    EXPECT_EQ(PixelAt(s, 2, 0), MakePixel(100, 10, 0, 255));
    // Half pixel (1, 0), half blend: 75.5 -> 76, 15.5 -> 16, 2.5 -> 2, 127.5 -> 128.
    EXPECT_EQ(PixelAt(s, 3, 0), MakePixel(76, 16, 2, 128));
    // A quarter of pixel (1, 1), three quarters blend: 50 + 38.25, 0 + 15.75,
    // 63.75 + 3.75, 63.75.
    EXPECT_EQ(PixelAt(s, 3, 3), MakePixel(88, 16, 68, 64));
    // Between pixels (0, 0) and (1, 0) inside the picture: no blend colour at all.
    EXPECT_EQ(PixelAt(s, 1, 0), MakePixel(50, 6, 2, 255)); // 50.5 -> 50, 6, 1.5 -> 2
}

TEST(ScaleBuffer, NothingToBuildGivesAnEmptyBuffer)
{
    const PixelBuffer source = MarkedPicture(4, 3);
    EXPECT_TRUE(ScaleBuffer(PixelBuffer::Empty(), 5, 5, kBlend).IsEmpty());
    EXPECT_TRUE(ScaleBuffer(source, 0, 5, kBlend).IsEmpty());
    EXPECT_TRUE(ScaleBuffer(source, 5, 0, kBlend).IsEmpty());
    VorlaneTest::FailingAllocations failing;
    EXPECT_TRUE(ScaleBuffer(source, 5, 5, kBlend).IsEmpty());
}

TEST(ScaleBuffer, ExtremeRatiosStayInsideTheSource)
{
    // One source pixel blown up to a long row, and a long row squeezed to one pixel:
    // the last output column must still read only the last source column.
    const PixelBuffer one = MarkedPicture(1, 1);
    const PixelBuffer wide = ScaleBuffer(one, 65535, 1, kBlend);
    ASSERT_EQ(wide.Width(), 65535);
    EXPECT_EQ(wide.Words()[0], Marker(0, 0));
    const PixelBuffer row = MarkedPicture(65535, 1);
    const PixelBuffer narrow = ScaleBuffer(row, 1, 1, kBlend);
    EXPECT_EQ(narrow.Words()[0], Marker(0, 0));
    const PixelBuffer tall = ScaleBuffer(MarkedPicture(3, 2), 3, 65535, kBlend);
    EXPECT_EQ(AlphaOf(PixelAt(tall, 0, 65534)), 0); // 2 - 2/65535 past the last row: nearly all blend
}

} // namespace
