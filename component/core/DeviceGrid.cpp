#include "DeviceGrid.h"

#include <algorithm>
#include <vector>

namespace Vorlane {

namespace {

bool IsWhole(double value)
{
    return value == std::floor(value);
}

// The client pixel of a device pixel, kept inside the client area: a device pixel is on the
// surface only because its centre lies in it, and rounding must not take one a pixel past it.
int ClampedClientIndex(int devicePixel, double origin, double ratio, int clientSize)
{
    return std::clamp(ClientIndexOf(devicePixel, origin, ratio), 0, std::max(0, clientSize - 1));
}

} // namespace

void ComposeOnDevice(const PixelBuffer& b, int x, int y, const Surface& s, const DeviceGrid& grid)
{
    if (b.IsEmpty() || !s.TopRow || s.Width <= 0 || s.Height <= 0 || !(grid.Ratio > 0))
        return;
    if (grid.Ratio == 1 && IsWhole(grid.OriginX) && IsWhole(grid.OriginY)) {
        ComposeAt(b, x + static_cast<int>(grid.OriginX), y + static_cast<int>(grid.OriginY), s);
        return;
    }
    std::vector<int> columns(static_cast<size_t>(s.Width));
    for (int i = 0; i < s.Width; ++i)
        columns[size_t(i)] = ClampedClientIndex(i, grid.OriginX, grid.Ratio, grid.ClientWidth) - x;
    for (int j = 0; j < s.Height; ++j) {
        const int row = ClampedClientIndex(j, grid.OriginY, grid.Ratio, grid.ClientHeight) - y;
        if (row < 0 || row >= b.Height())
            continue;
        const PixelWord* words = b.RowWords(row);
        uint8_t* line = s.TopRow + j * s.Stride;
        for (int i = 0; i < s.Width; ++i) {
            const int col = columns[size_t(i)];
            if (col >= 0 && col < b.Width())
                CompositePixel(words[col], line + i * s.BytesPerPixel);
        }
    }
}

} // namespace Vorlane
