#pragma once

#include <QImage>

#include <functional>

// Per-pixel painting on a large QImage, split into bands of rows across the kernel threads.
// Each band is its own QImage over the same memory with its own QPainter, so every pixel goes
// through the same raster code, at the same address, as with one painter on the whole image.
// Calls are synchronous: they return once every band is done.
namespace BandedDraw {

// Runs paint(painter, top) once per band of target's rows; painter paints on the band only, with
// the band's first row at y = 0, and top is that row's y in target. paint must not throw. Small
// images (and any image while banding is off) are painted in one piece, with top = 0.
void PaintInBands(QImage& target, const std::function<void(QPainter& painter, int top)>& paint);

// Every byte of each row's pixels set to 0xFF (padding left alone): white in RGB32, ARGB32 and
// BGR888 alike.
void FillWhite(QImage& image);

// Format_RGB32 to Format_BGR888, the same bytes convertToFormat() gives; null when out of memory.
QImage Rgb32ToBgr888(const QImage& image);

// Asks the system to back a fresh image's memory with large pages where it can, before anything
// touches it: a 4000 x 3000 surface otherwise costs thousands of page faults on its first fill, and
// as many pages to free. The pixels are not touched.
void PreferLargePages(QImage& image);

// Off: everything in one piece on the calling thread (the reference form). rows is the fewest rows
// a band holds and pixels the fewest an image needs before it is split; 0 gives the defaults.
// For tests, so small pictures split too.
void SetBanding(bool on, int rows = 0, long long pixels = 0);

} // namespace BandedDraw
