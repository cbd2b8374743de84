/*
 * Answers a request for a rectangle of pixels from kept tiles and computes just the cells that are
 * lacking. Pixels marks the usable tiles with the current tick, groups the missing cells into
 * rectangles, has Fill compute each as one shared block, then returns a block as it is or copies
 * the parts together. Trim runs last and uses the same tick to spare what this request touched.
 * FBytes counts a block once however many tiles share it, so single tiles must leave through Drop,
 * which keeps that sum right.
 */
#include "TileCache.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Vorlane {

namespace {

constexpr int T = TTileCache::TileSide;

BufferRect CellRect(int column, int row)
{
    return BufferRect{column * T, row * T, T, T};
}

bool Contains(const BufferRect& outer, const BufferRect& inner)
{
    return inner.X >= outer.X && inner.Y >= outer.Y && inner.X + inner.Width <= outer.X + outer.Width
        && inner.Y + inner.Height <= outer.Y + outer.Height;
}

int64_t BytesOf(const PixelBuffer& pixels)
{
    return int64_t(pixels.WordCount()) * int64_t(sizeof(PixelWord));
}

// Copies part (client coordinates) from one buffer into another, each placed in the client area
// with its top-left at the given rectangle's.
void CopyPart(const PixelBuffer& from, const BufferRect& fromAt, PixelBuffer& to, const BufferRect& toAt,
              const BufferRect& part)
{
    for (int y = 0; y < part.Height; ++y)
        std::memcpy(to.RowWords(part.Y - toAt.Y + y) + (part.X - toAt.X),
                    from.RowWords(part.Y - fromAt.Y + y) + (part.X - fromAt.X), sizeof(PixelWord) * part.Width);
}

// The cells set in missing (columns x rows, row by row) as rectangles of cells: runs along a
// row, each merged with the run of the same columns in the row above. A whole view missing is one
// rectangle, a strip scrolled into view another.
std::vector<BufferRect> Rectangles(const std::vector<char>& missing, int columns, int rows)
{
    // open holds the rectangles that reach down to the row scanned last, done those that can grow
    // no more. With 3 columns, a row missing 1 1 1 above a row missing 0 1 1 gives two rectangles,
    // 3 x 1 and 2 x 1, since runs of different columns do not merge.
    std::vector<BufferRect> done;
    std::vector<BufferRect> open;
    for (int j = 0; j < rows; ++j) {
        std::vector<BufferRect> next;
        for (int i = 0; i < columns;) {
            if (!missing[size_t(j) * columns + i]) {
                ++i;
                continue;
            }
            int end = i;
            while (end < columns && missing[size_t(j) * columns + end])
                ++end;
            const auto above = std::find_if(open.begin(), open.end(),
                                            [&](const BufferRect& r) { return r.X == i && r.Width == end - i; });
            if (above != open.end()) {
                next.push_back(BufferRect{above->X, above->Y, above->Width, above->Height + 1});
                open.erase(above);
            } else {
                next.push_back(BufferRect{i, j, end - i, 1});
            }
            i = end;
        }
        done.insert(done.end(), open.begin(), open.end());
        open = std::move(next);
    }
    done.insert(done.end(), open.begin(), open.end());
    return done;
}

} // namespace

std::shared_ptr<const PixelBuffer> TTileCache::Pixels(const TTiledBuffer& buffer, const BufferRect& bounds,
                                                      const BufferRect& area, const Compute& compute, TTileWork& work)
{
    // Negative positions are refused because the divisions by T below round towards zero and would
    // put them in cell 0.
    if (area.Width <= 0 || area.Height <= 0 || !Contains(bounds, area) || area.X < 0 || area.Y < 0)
        return nullptr;
    if (!(FBuffers[buffer.Kind] == buffer)) {
        Forget(buffer.Kind);
        FBuffers[buffer.Kind] = buffer;
    }
    const uint64_t tick = ++FTick;
    const int firstColumn = area.X / T;
    const int firstRow = area.Y / T;
    // Counted from the last pixel inside: X = 100 and Width = 200 end at pixel 299, in column 2,
    // which makes 3 columns.
    const int columns = (area.X + area.Width - 1) / T - firstColumn + 1;
    const int rows = (area.Y + area.Height - 1) / T - firstRow + 1;

    std::vector<char> missing(size_t(columns) * rows);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const auto tile = FTiles.find(TCell{buffer.Kind, firstRow + j, firstColumn + i});
            // A tile at the edge of bounds holds less than its cell, so finding one is not enough.
            // If bounds ended at 200, the tile of column 1 covers 128 to 199; once area reaches
            // 300, it lacks 200 to 255 and is worked out again.
            const BufferRect needed = Intersection(CellRect(firstColumn + i, firstRow + j), area);
            if (tile != FTiles.end() && Contains(tile->second.Rect, needed))
                tile->second.Used = tick;
            else
                missing[size_t(j) * columns + i] = 1;
        }
    for (const BufferRect& cells : Rectangles(missing, columns, rows)) {
        const BufferRect placed{firstColumn + cells.X, firstRow + cells.Y, cells.Width, cells.Height};
        if (!Fill(buffer, placed, bounds, compute, work)) {
            Trim();
            return nullptr;
        }
    }

    // Worked out at once just now, or kept so: the rectangle itself.
    const TTile& first = FTiles.at(TCell{buffer.Kind, firstRow, firstColumn});
    std::shared_ptr<const PixelBuffer> pixels;
    // Containment both ways means the two rectangles are equal, so the block can be shared without
    // a copy.
    if (Contains(first.BlockRect, area) && Contains(area, first.BlockRect)) {
        pixels = first.Block;
    } else {
        PixelBuffer out = PixelBuffer::Allocate(area.Width, area.Height, false);
        if (!out.IsEmpty()) {
            // Each tile now covers its cell's share of area, so the copies together write all of
            // out.
            for (int j = 0; j < rows; ++j)
                for (int i = 0; i < columns; ++i) {
                    const TTile& tile = FTiles.at(TCell{buffer.Kind, firstRow + j, firstColumn + i});
                    CopyPart(*tile.Block, tile.BlockRect, out, area, Intersection(tile.Rect, area));
                }
            pixels = std::make_shared<const PixelBuffer>(std::move(out));
        }
    }
    Trim();
    return pixels;
}

// The tiles of cells (a rectangle of cells), each whole within bounds, worked out in one call.
bool TTileCache::Fill(const TTiledBuffer& buffer, const BufferRect& cells, const BufferRect& bounds,
                      const Compute& compute, TTileWork& work)
{
    const BufferRect rect
        = Intersection(BufferRect{cells.X * T, cells.Y * T, cells.Width * T, cells.Height * T}, bounds);
    // Compute wants the buffer's own coordinates. A centred picture wider than the client area has
    // a negative X: at buffer.X = -50, client column 0 is buffer column 50.
    PixelBuffer pixels = compute(BufferRect{rect.X - buffer.X, rect.Y - buffer.Y, rect.Width, rect.Height});
    if (pixels.IsEmpty())
        return false;
    const auto block = std::make_shared<const PixelBuffer>(std::move(pixels));
    FBytes += BytesOf(*block);
    for (int row = cells.Y; row < cells.Y + cells.Height; ++row)
        for (int column = cells.X; column < cells.X + cells.Width; ++column) {
            TTile tile{Intersection(CellRect(column, row), bounds), block, rect, FTick};
            ++work.Tiles;
            work.Pixels += int64_t(tile.Rect.Width) * tile.Rect.Height;
            Put(TCell{buffer.Kind, row, column}, std::move(tile));
        }
    return true;
}

void TTileCache::Put(const TCell& cell, TTile tile)
{
    const auto kept = FTiles.find(cell);
    // emplace would leave an existing entry as it is, so a tile that covered too little has to go
    // first, and its bytes with it.
    if (kept != FTiles.end())
        Drop(kept);
    FTiles.emplace(cell, std::move(tile));
}

// A block's bytes leave with the last tile that holds it.
void TTileCache::Drop(std::map<TCell, TTile>::iterator tile)
{
    // The count is 1 when no other tile and no caller holds the block. A pointer got from Pixels
    // therefore has to be let go before a later call drops the tile, as PaintPart does by keeping
    // it in a local.
    if (tile->second.Block.use_count() == 1)
        FBytes -= BytesOf(*tile->second.Block);
    FTiles.erase(tile);
}

// Least recently used first, sparing what the last paint used.
void TTileCache::Trim()
{
    if (FBytes <= BoundBytes)
        return;
    // Collected first, because Drop erases from the map being walked. Tiles marked with the
    // current tick are left out, so a single large paint may keep the cache above BoundBytes.
    // Dropping one tile of a shared block frees nothing until the block's last tile goes, hence
    // the check before each drop.
    std::vector<std::pair<uint64_t, TCell>> unused;
    for (const auto& [cell, tile] : FTiles)
        if (tile.Used < FTick)
            unused.emplace_back(tile.Used, cell);
    std::sort(unused.begin(), unused.end());
    for (const auto& [used, cell] : unused) {
        if (FBytes <= BoundBytes)
            return;
        Drop(FTiles.find(cell));
    }
}

void TTileCache::Forget(TTiledBuffer::TKind kind)
{
    for (auto tile = FTiles.begin(); tile != FTiles.end();) {
        // Taken before Drop, which invalidates the iterator to the erased tile.
        const auto next = std::next(tile);
        if (std::get<0>(tile->first) == kind)
            Drop(tile);
        tile = next;
    }
}

void TTileCache::Clear()
{
    FTiles.clear();
    FBytes = 0;
    // Reset as well, so that the next request does not match a buffer whose tiles are gone.
    FBuffers[TTiledBuffer::Turned] = TTiledBuffer{};
    FBuffers[TTiledBuffer::Scaled] = TTiledBuffer{};
}

} // namespace Vorlane
