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

// Qt splits a fill or a conversion of 96 spans (rows, for an image or a rectangle) or 2^17
// pixels into pieces for the threads of its global pool, and waits for every piece. A pool
// thread that the system refuses to start (a process limit, a container's pids limit) never
// runs its piece, and that wait never ends. So where no new thread can be had, PaintInBands
// paints in bands below both sizes, one after another on the calling thread, which Qt then
// draws itself: the same pixels, only slower. A vector drawing cannot be split so: its spans
// follow its edges, not the rows. True when a thread can be started now.
bool ThreadsCanStart();

// Runs body(begin, end) over [0, height) in bands of rows split the same way, for per-row work on
// an image width pixels wide; small images in one piece. body must not throw.
void ForEachBand(int width, int height, const std::function<void(int begin, int end)>& body);

// Off: everything in one piece on the calling thread (the reference form). rows is the fewest rows
// a band holds and pixels the fewest an image needs before it is split; 0 gives the defaults.
// For tests, so small pictures split too.
void SetBanding(bool on, int rows = 0, long long pixels = 0);

} // namespace BandedDraw

} // namespace Vorlane
