// The tile cache on its own, with a buffer whose every pixel names its place: what it gives is the
// buffer's pixels, it works out only the tiles it lacks, in as few rectangles as they make, and it
// holds no more than its bound beyond what the last call used.

#include "TileCache.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vorlane;

namespace {

constexpr int T = TTileCache::TileSide;

PixelWord WordAt(int x, int y)
{
    return PixelWord(uint32_t(x) << 16 | uint32_t(y));
}

// A buffer whose pixel (x, y) is WordAt(x, y), counting the rectangles asked for.
struct Named {
    std::vector<BufferRect> Asked;
    bool Refuse = false;
    TTileCache::Compute Compute()
    {
        return [this](const BufferRect& rect) {
            Asked.push_back(rect);
            if (Refuse)
                return PixelBuffer::Empty();
            PixelBuffer pixels = PixelBuffer::Allocate(rect.Width, rect.Height, false);
            for (int y = 0; y < rect.Height; ++y)
                for (int x = 0; x < rect.Width; ++x)
                    pixels.Row(y)[x] = WordAt(rect.X + x, rect.Y + y);
            return pixels;
        };
    }
};

// The first pixel of pixels (area of the client, the buffer at buffer.X, buffer.Y) that is not
// the buffer's, or -1, -1.
std::pair<int, int> FirstWrong(const std::shared_ptr<const PixelBuffer>& given, const TTiledBuffer& buffer,
                               const BufferRect& area)
{
    if (!given || given->Width() != area.Width || given->Height() != area.Height)
        return {-2, -2};
    const PixelBuffer& pixels = *given;
    for (int y = 0; y < area.Height; ++y)
        for (int x = 0; x < area.Width; ++x)
            if (PixelAt(pixels, x, y) != WordAt(area.X + x - buffer.X, area.Y + y - buffer.Y))
                return {x, y};
    return {-1, -1};
}

TEST(TileCache, GivesTheBuffersPixelsWorkingOutOnlyTheTilesItLacks)
{
    // A buffer of 900 x 700 shown from -37, 15 of a client area of 600 x 400: it covers the
    // client from its left edge and from row 15 down, so the cells of the last column are 88
    // wide and those of the first row 113 high (the bottom cells 400 - 384 = 16 high).
    const TTiledBuffer buffer{TTiledBuffer::Turned, -37, 15, 900, 700};
    const BufferRect bounds{0, 15, 600, 385};
    struct Step {
        const char* name;
        BufferRect area;
        int tiles;
        int64_t pixels;
        int rectangles;
    };
    const Step steps[] = {
        {"one cell, part of it", {10, 20, 30, 30}, 1, 128 * 113, 1},
        {"inside that cell again", {0, 15, 128, 113}, 0, 0, 0},
        // Columns 0..2 of rows 0..1: cell 0, 0 is kept, the rest are two rectangles.
        {"across cells", {100, 100, 200, 100}, 5, 2 * 128 * 113 + 3 * 128 * 128, 2},
        // Everything: 5 columns (the last 88 wide) by 4 rows (113, 128, 128, 16).
        // The missing cells: columns 3..4 of rows 0..1, and rows 2..3 whole.
        {"the whole view", {0, 15, 600, 385}, 20 - 6, 600 * 385 - (3 * 128 * 113 + 3 * 128 * 128), 2},
        {"the whole view again", {0, 15, 600, 385}, 0, 0, 0},
    };
    TTileCache cache;
    Named named;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        named.Asked.clear();
        TTileWork work;
        const auto pixels = cache.Pixels(buffer, bounds, step.area, named.Compute(), work);
        EXPECT_EQ(FirstWrong(pixels, buffer, step.area), std::make_pair(-1, -1));
        EXPECT_EQ(work.Tiles, step.tiles);
        EXPECT_EQ(work.Pixels, step.pixels);
        EXPECT_EQ(int(named.Asked.size()), step.rectangles);
    }
    EXPECT_EQ(cache.TileCount(), 20);
    EXPECT_EQ(cache.Bytes(), 600 * 385 * 4);

    // Placed elsewhere, the buffer's tiles are of no use: they go, and all is worked out again.
    TTiledBuffer moved = buffer;
    moved.X = -40;
    TTileWork work;
    const BufferRect area{0, 15, 200, 200};
    const auto pixels = cache.Pixels(moved, bounds, area, named.Compute(), work);
    EXPECT_EQ(FirstWrong(pixels, moved, area), std::make_pair(-1, -1));
    EXPECT_EQ(work.Tiles, 4);
    EXPECT_EQ(cache.TileCount(), 4);
}

TEST(TileCache, AGrownClientAreaWorksOutTheCellsThatGrew)
{
    const TTiledBuffer buffer{TTiledBuffer::Scaled, 0, 0, 500, 500};
    TTileCache cache;
    Named named;
    TTileWork work;
    (void)cache.Pixels(buffer, BufferRect{0, 0, 150, 200}, BufferRect{0, 0, 150, 200}, named.Compute(), work);
    EXPECT_EQ(work.Tiles, 4);
    // Three of those cells were cut at the old right or bottom edge; only the first is whole.
    const BufferRect grown{0, 0, 300, 300};
    work = TTileWork();
    const auto pixels = cache.Pixels(buffer, grown, grown, named.Compute(), work);
    EXPECT_EQ(FirstWrong(pixels, buffer, grown), std::make_pair(-1, -1));
    EXPECT_EQ(work.Tiles, 8);
    work = TTileWork();
    (void)cache.Pixels(buffer, grown, BufferRect{0, 0, 128, 128}, named.Compute(), work);
    EXPECT_EQ(work.Tiles, 0);
}

TEST(TileCache, HoldsItsBoundBeyondWhatTheLastCallUsed)
{
    // Views of 1024 x 1024 (64 tiles, 4 MiB) side by side: the bound holds four of them.
    const TTiledBuffer buffer{TTiledBuffer::Turned, 0, 0, 6000, 4000};
    const BufferRect bounds{0, 0, 6000, 4000};
    auto view = [](int i) { return BufferRect{1024 * i, 0, 1024, 1024}; };
    TTileCache cache;
    Named named;
    auto tilesFor = [&](const BufferRect& area) {
        TTileWork work;
        const auto pixels = cache.Pixels(buffer, bounds, area, named.Compute(), work);
        EXPECT_EQ(FirstWrong(pixels, buffer, area), std::make_pair(-1, -1));
        EXPECT_LE(cache.Bytes(), TTileCache::BoundBytes);
        return work.Tiles;
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tilesFor(view(i)), 64);
    // The first view went, least recently used; the others are kept.
    EXPECT_EQ(tilesFor(view(4)), 0);
    EXPECT_EQ(tilesFor(view(1)), 0);
    EXPECT_EQ(tilesFor(view(0)), 64);
    // That pushed out view 2, now the least recently used.
    EXPECT_EQ(tilesFor(view(3)), 0);
    EXPECT_EQ(tilesFor(view(2)), 64);

    // One view larger than the bound (below the others) keeps all it used, for the repaint that
    // follows.
    const BufferRect large{0, 1024, 2560, 2048};
    TTileWork work;
    (void)cache.Pixels(buffer, bounds, large, named.Compute(), work);
    EXPECT_EQ(work.Tiles, 20 * 16);
    EXPECT_GT(cache.Bytes(), TTileCache::BoundBytes);
    work = TTileWork();
    (void)cache.Pixels(buffer, bounds, large, named.Compute(), work);
    EXPECT_EQ(work.Tiles, 0);
}

TEST(TileCache, PixelsThatCannotBeHadGiveNothingAndKeepWhatWasKept)
{
    const TTiledBuffer buffer{TTiledBuffer::Turned, 0, 0, 400, 400};
    const BufferRect bounds{0, 0, 400, 400};
    TTileCache cache;
    Named named;
    TTileWork work;
    (void)cache.Pixels(buffer, bounds, BufferRect{0, 0, 100, 100}, named.Compute(), work);
    named.Refuse = true;
    EXPECT_TRUE(cache.Pixels(buffer, bounds, BufferRect{0, 0, 300, 100}, named.Compute(), work) == nullptr);
    EXPECT_EQ(cache.TileCount(), 1);
    named.Refuse = false;
    work = TTileWork();
    const BufferRect area{0, 0, 300, 100};
    const auto pixels = cache.Pixels(buffer, bounds, area, named.Compute(), work);
    EXPECT_EQ(FirstWrong(pixels, buffer, area), std::make_pair(-1, -1));
    EXPECT_EQ(work.Tiles, 2);
    // An area outside the bounds is refused, not read past.
    EXPECT_TRUE(cache.Pixels(buffer, bounds, BufferRect{350, 0, 100, 10}, named.Compute(), work) == nullptr);
}

} // namespace
