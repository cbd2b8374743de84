#pragma once

#include <QImage>

#include <functional>

namespace Vorlane {

// Per-pixel painting on a large QImage, split into bands of rows across the kernel threads.
// Each band is its own QImage over the same memory with its own QPainter, so every pixel goes
// through the same raster code, at the same address, as with one painter on the whole image.
// Calls are synchronous: they return once every band is done.
namespace BandedDraw {

// Runs paint(painter, top) once per band of target's rows; painter paints on the band only, with
// the band's first row at y = 0, and top is that row's y in target. paint must not throw. Small
// images (and any image while banding is off) are painted in one piece, with top = 0.
void PaintInBands(QImage& target, const std::function<void(QPainter& painter, int top)>& paint);

// Runs body(begin, end) over [0, height) in bands of rows split the same way, for per-row work on
// an image width pixels wide; small images in one piece. body must not throw.
void ForEachBand(int width, int height, const std::function<void(int begin, int end)>& body);

// Off: everything in one piece on the calling thread (the reference form). rows is the fewest rows
// a band holds and pixels the fewest an image needs before it is split; 0 gives the defaults.
// For tests, so small pictures split too.
void SetBanding(bool on, int rows = 0, long long pixels = 0);

} // namespace BandedDraw

} // namespace Vorlane
