#pragma once

// The pixels demand-driven paints worked out, kept for the next paints of the same turn: a repaint,
// a partial expose or a scroll back takes what is kept and works out only the tiles it lacks.
//
// Tiles are fixed cells of TileSide x TileSide of the client area (a view that shows its whole
// client area works out no pixel it does not paint), each holding the cell's pixels of one buffer:
// the turned box, or the displayed size when scaling. A buffer's tiles are let go as soon as a
// paint shows another buffer of its kind or the same one placed elsewhere; the owner clears them
// all when the pixels themselves change. What a paint uses is kept whole; beyond that, the least
// recently used tiles go first once the cache holds more than BoundBytes.

#include "PixelBuffer.h"
#include "TurnedRegion.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

namespace Vorlane {

// The buffer that tiles hold pixels of: Width x Height, its top-left at X, Y of the client area.
struct TTiledBuffer {
    enum TKind { Turned, Scaled };
    TKind Kind = Turned;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TTiledBuffer& o) const
    {
        return Kind == o.Kind && X == o.X && Y == o.Y && Width == o.Width && Height == o.Height;
    }
};

// The rectangle two rectangles share; empty (no width or height) when they share none.
inline BufferRect Intersection(const BufferRect& a, const BufferRect& b)
{
    const int left = a.X > b.X ? a.X : b.X;
    const int top = a.Y > b.Y ? a.Y : b.Y;
    const int right = a.X + a.Width < b.X + b.Width ? a.X + a.Width : b.X + b.Width;
    const int bottom = a.Y + a.Height < b.Y + b.Height ? a.Y + a.Height : b.Y + b.Height;
    if (right <= left || bottom <= top)
        return BufferRect{};
    return BufferRect{left, top, right - left, bottom - top};
}

// What a call worked out.
struct TTileWork {
    int Tiles = 0;
    int64_t Pixels = 0;
};

class TTileCache
{
public:
    static constexpr int TileSide = 128;
    static constexpr int64_t BoundBytes = int64_t(16) << 20;

    // The pixels of rect, in the buffer's own coordinates; empty when they cannot be had.
    using Compute = std::function<PixelBuffer(const BufferRect& rect)>;

    // The pixels of buffer inside area, a rectangle of the client area inside bounds (the part of
    // the client area the buffer covers), as an area-sized buffer. Missing tiles are worked out
    // by compute, in as few rectangles as they make, each tile whole within bounds; a rectangle
    // worked out is held once, by the tiles it gives (so a whole view worked out at once is
    // neither split nor copied). Null when memory for them cannot be had; what was kept stays.
    [[nodiscard]] std::shared_ptr<const PixelBuffer> Pixels(const TTiledBuffer& buffer, const BufferRect& bounds,
                                                            const BufferRect& area, const Compute& compute,
                                                            TTileWork& work);

    void Clear();
    // What the rectangles the tiles hold take.
    int64_t Bytes() const { return FBytes; }
    int TileCount() const { return int(FTiles.size()); }

private:
    struct TTile {
        BufferRect Rect;                          // in the client area
        std::shared_ptr<const PixelBuffer> Block; // the rectangle worked out with it
        BufferRect BlockRect;
        uint64_t Used = 0;
    };
    // Kind, cell row, cell column.
    using TCell = std::tuple<int, int, int>;

    void Forget(TTiledBuffer::TKind kind);
    bool Fill(const TTiledBuffer& buffer, const BufferRect& cells, const BufferRect& bounds, const Compute& compute,
              TTileWork& work);
    void Put(const TCell& cell, TTile tile);
    void Drop(std::map<TCell, TTile>::iterator tile);
    void Trim();

    std::map<TCell, TTile> FTiles;
    TTiledBuffer FBuffers[2];
    int64_t FBytes = 0;
    uint64_t FTick = 0;
};

} // namespace Vorlane
