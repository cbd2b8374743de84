// Vorlane's side: the pixel core's public kernels, on the same pictures and sizes. Each call
// returns a new buffer, whose block comes from the core's pool of reused blocks.

#include "CompareCommon.h"

#include "Compositing.h"
#include "Geometry.h"
#include "Parallel.h"
#include "PixelBuffer.h"
#include "Rotation.h"
#include "Scaling.h"

#include <thread>

using namespace Vorlane;

namespace {

PixelBuffer Mixed(int w, int h, uint32_t seed)
{
    const std::vector<uint32_t> words = Compare::MixedWords(w, h, seed);
    PixelBuffer b = PixelBuffer::Allocate(w, h, false);
    std::memcpy(b.Words(), words.data(), words.size() * 4);
    return b;
}

double Rotate(int side, int threads, double degrees = 30.0)
{
    SetKernelThreadCount(threads);
    const PixelBuffer source = Mixed(side, side, 1);
    const double a = NormalizeAngle(degrees).AngleRadians;
    const uint16_t rw = RotatedWidth(side, side, a), rh = RotatedHeight(side, side, a);
    return Compare::MedianMs(side > 4096 ? 3 : Compare::Runs(), [&] {
        PixelBuffer out = RotateBuffer(source, a, rw, rh, 0x00336699u);
        if (out.IsEmpty())
            std::abort();
    });
}

double Scale(int from, int to)
{
    SetKernelThreadCount(1);
    const PixelBuffer source = Mixed(from, from, 2);
    return Compare::MedianMs(Compare::Runs(), [&] {
        PixelBuffer out = ScaleBuffer(source, static_cast<uint16_t>(to), static_cast<uint16_t>(to), 0x00336699u);
        if (out.IsEmpty())
            std::abort();
    });
}

// The mapped path's four-byte surface, the same layout as an RGB32 image.
double Compose(bool opaque)
{
    SetKernelThreadCount(1);
    PixelBuffer picture = Mixed(1920, 1080, 4);
    if (opaque)
        for (size_t i = 0; i < picture.WordCount(); ++i)
            picture.Words()[i] |= 0xFF000000u;
    std::vector<uint8_t> pixels = Compare::RandomBytes(size_t(1920) * 1080 * 4, 5);
    const Surface surface{pixels.data(), 1920 * 4, 1920, 1080, 4};
    return Compare::MedianMs(Compare::Runs() * 3, [&] { ComposeAt(picture, 0, 0, surface); });
}

} // namespace

int main(int argc, char** argv)
{
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    if (Compare::Wanted(argc, argv, "rotate2048-1"))
        Compare::Report("rotate2048-1", Rotate(2048, 1));
    if (Compare::Wanted(argc, argv, "rotate2048-all"))
        Compare::Report("rotate2048-all", Rotate(2048, all));
    if (Compare::Wanted(argc, argv, "rotate8192-1"))
        Compare::Report("rotate8192-1", Rotate(8192, 1));
    if (Compare::Wanted(argc, argv, "scale4096to1024-1"))
        Compare::Report("scale4096to1024-1", Scale(4096, 1024));
    if (Compare::Wanted(argc, argv, "scale512to2048-1"))
        Compare::Report("scale512to2048-1", Scale(512, 2048));
    // The quarter turn, whatever the core does for it, and what the general kernel takes for a
    // turn a hundredth of a degree short of it (a box one pixel wider and higher): what the
    // quarter turn cost while it went through that kernel.
    if (Compare::Wanted(argc, argv, "quarter2048-1")) {
        Compare::Report("quarter2048-1", Rotate(2048, 1, 90.0));
        Compare::Report("general89.99-2048-1", Rotate(2048, 1, 89.99));
    }
    if (Compare::Wanted(argc, argv, "compose1920x1080-1"))
        Compare::Report("compose1920x1080-1", Compose(false));
    if (Compare::Wanted(argc, argv, "composeopaque1920x1080-1"))
        Compare::Report("composeopaque1920x1080-1", Compose(true));
    return 0;
}
