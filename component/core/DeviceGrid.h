#pragma once

#include "Compositing.h"
#include "PixelBuffer.h"

#include <cmath>

namespace Vorlane {

// How a client area lies on the device pixels of a surface: Ratio device pixels to one client
// pixel in each direction (1 on an ordinary screen; 1.25, 1.5, 2 on denser ones), and the
// client area's top-left corner at (OriginX, OriginY) in device pixels from the surface's own
// top-left, possibly between two of them.
struct DeviceGrid {
    double Ratio = 1;
    double OriginX = 0;
    double OriginY = 0;
    int ClientWidth = 0;
    int ClientHeight = 0;
};

// The one placement rule of every paint: a device pixel shows the client pixel whose area holds
// its centre, and a centre that falls on the line between two client pixels belongs to the
// one before it, as Qt rounds a widget's edges onto the device. Each client pixel thus covers a
// sharp block of device pixels, at a fractional ratio some blocks a device pixel wider than
// others. At whole ratios and origins no centre falls on a line.
inline int ClientIndexOf(int devicePixel, double origin, double ratio)
{
    return static_cast<int>(std::ceil((devicePixel + 0.5 - origin) / ratio)) - 1;
}

// b with its top-left pixel at client (x, y), composed onto the surface's device pixels by the
// placement rule: every device pixel whose client pixel shows a pixel of b gets CompositePixel
// of that pixel, once; the others keep what they hold. At a ratio of 1 with whole origins this
// is ComposeAt shifted by the origin.
void ComposeOnDevice(const PixelBuffer& b, int x, int y, const Surface& s, const DeviceGrid& grid);

} // namespace Vorlane
