// Throughput of the pixel kernels, reported as pixels per second (items/s) of output.

#include "Compositing.h"
#include "CpuFeatures.h"
#include "Parallel.h"
#include "ReferenceKernels.h"
#include "Mapping.h"
#include "PixelBuffer.h"
#include "Rotation.h"
#include "RotationRows.h"
#include "Geometry.h"
#include "Scaling.h"
#include "TurnedRegion.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace Vorlane;

constexpr PixelWord kBlend = 0x00336699u;

// Random colours; alpha mixed 1/4 transparent, 1/4 opaque, the rest in between, so
// every branch of the kernels is taken.
PixelBuffer MixedPicture(int width, int height, uint32_t seed)
{
    PixelBuffer b = PixelBuffer::Allocate(width, height, false);
    std::mt19937 rng(seed);
    PixelWord* w = b.Words();
    for (size_t i = 0; i < b.WordCount(); ++i) {
        const uint32_t r = rng();
        uint32_t alpha;
        switch (r >> 30) {
        case 0: alpha = 0; break;
        case 1: alpha = 255; break;
        default: alpha = 1 + (r >> 8) % 254; break;
        }
        w[i] = (r & 0x00FFFFFFu) | (alpha << 24);
    }
    return b;
}

// range(0) is the kernel thread count (0: every core), range(1) 0 to forbid AVX2.
void ApplyKernelMode(const benchmark::State& state, int from)
{
    SetKernelThreadCount(static_cast<int>(state.range(from)));
    SetKernelAvx2Allowed(state.range(from + 1) != 0);
}

// A 2048 x 2048 picture to turn by degrees, and the box it turns into.
struct Turn2048 {
    explicit Turn2048(double degrees)
        : Source(MixedPicture(2048, 2048, 1)),
          Radians(NormalizeAngle(degrees).AngleRadians),
          Rw(RotatedWidth(2048, 2048, Radians)),
          Rh(RotatedHeight(2048, 2048, Radians))
    {
    }
    PixelBuffer Source;
    double Radians;
    uint16_t Rw, Rh;
};

// The turn by 30 degrees with blend, in the kernel mode of range(0) and range(1).
void Rotate2048By30(benchmark::State& state, TapBlend blend)
{
    ApplyKernelMode(state, 0);
    const Turn2048 t(30.0);
    for (auto _ : state) {
        PixelBuffer out = RotateBuffer(t.Source, t.Radians, t.Rw, t.Rh, blend);
        benchmark::DoNotOptimize(out.Words());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(t.Rw) * t.Rh);
}

// One thread with AVX2, every core, one thread without.
void TurnModes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"threads", "avx2"})->Args({1, 1})->Args({0, 1})->Args({1, 0})->Unit(benchmark::kMillisecond);
    b->UseRealTime();
}

void BM_Rotate2048By30(benchmark::State& state)
{
    Rotate2048By30(state, kBlend);
}
BENCHMARK(BM_Rotate2048By30)->Apply(TurnModes);

// The same turn with the premultiplied blend (the Qt faces' transparent blend colour).
void BM_Rotate2048By30Premultiplied(benchmark::State& state)
{
    Rotate2048By30(state, PremultipliedTapBlend());
}
BENCHMARK(BM_Rotate2048By30Premultiplied)->Apply(TurnModes);

// The straightforward form, for scale.
void Rotate2048By30Reference(benchmark::State& state, TapBlend blend)
{
    const Turn2048 t(30.0);
    for (auto _ : state) {
        PixelBuffer out = Reference::RotateBuffer(t.Source, t.Radians, t.Rw, t.Rh, blend);
        benchmark::DoNotOptimize(out.Words());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(t.Rw) * t.Rh);
}

void BM_Rotate2048By30Reference(benchmark::State& state)
{
    Rotate2048By30Reference(state, kBlend);
}
BENCHMARK(BM_Rotate2048By30Reference)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Rotate2048By30PremultipliedReference(benchmark::State& state)
{
    Rotate2048By30Reference(state, PremultipliedTapBlend());
}
BENCHMARK(BM_Rotate2048By30PremultipliedReference)->Unit(benchmark::kMillisecond)->Iterations(2);

// Turns by a multiple of a quarter: range(0) 0 samples every pixel as any other angle
// does (what such a turn cost before it was a permutation), 1 moves the pixels; range(1)
// 1 about the pixel centres, 0 about half the sizes; then the kernel mode.
void RotateByQuarters(benchmark::State& state, double degrees)
{
    const bool moved = state.range(0) != 0;
    const TurnCentres centres = state.range(1) != 0 ? TurnCentres::PixelCentres : TurnCentres::HalfSizes;
    ApplyKernelMode(state, 2);
    const Turn2048 t(degrees);
    for (auto _ : state) {
        PixelBuffer out = moved ? RotateBuffer(t.Source, t.Radians, t.Rw, t.Rh, kBlend, centres)
                                : Detail::RotateBufferSampled(t.Source, t.Radians, t.Rw, t.Rh, kBlend, centres);
        benchmark::DoNotOptimize(out.Words());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(t.Rw) * t.Rh);
}

// A quarter turn transposes.
void BM_Rotate2048By90(benchmark::State& state)
{
    RotateByQuarters(state, 90.0);
}
BENCHMARK(BM_Rotate2048By90)
    ->ArgNames({"moved", "pixelCentres", "threads", "avx2"})
    ->Args({0, 0, 1, 1})
    ->Args({1, 0, 1, 1})
    ->Args({0, 1, 1, 1})
    ->Args({1, 1, 1, 1})
    ->Args({1, 1, 1, 0})
    ->Args({0, 1, 0, 1})
    ->Args({1, 1, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Half a turn moves whole rows, reversed.
void BM_Rotate2048By180(benchmark::State& state)
{
    RotateByQuarters(state, 180.0);
}
BENCHMARK(BM_Rotate2048By180)
    ->ArgNames({"moved", "pixelCentres", "threads", "avx2"})
    ->Args({0, 1, 1, 1})
    ->Args({1, 1, 1, 1})
    ->Args({1, 1, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The shrink-to-fit step of a view: a 4000 x 3000 picture turned by 30 degrees and shown at
// 459 x 425 (the turned box fitted in 529 x 425), every shown pixel, from the source at once.
void BM_TurnAndScaleFitted(benchmark::State& state)
{
    ApplyKernelMode(state, 0);
    const PixelBuffer source = MixedPicture(4000, 3000, 5);
    const double radians = NormalizeAngle(30.0).AngleRadians;
    const uint16_t rw = RotatedWidth(4000, 3000, radians);
    const uint16_t rh = RotatedHeight(4000, 3000, radians);
    const uint16_t dh = 425;
    const uint16_t dw = uint16_t(int64_t(rw) * dh / rh);
    for (auto _ : state) {
        PixelBuffer out = TurnAndScaleRegion(source, radians, rw, rh, kBlend, TurnCentres::HalfSizes, dw, dh,
                                             BufferRect{0, 0, dw, dh});
        benchmark::DoNotOptimize(out.Words());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(dw) * dh);
}
BENCHMARK(BM_TurnAndScaleFitted)
    ->ArgNames({"threads", "avx2"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The widget step of a view: the 640 x 480 middle of a 4000 x 3000 picture's box at 30 degrees.
void BM_RotateRegionView(benchmark::State& state)
{
    ApplyKernelMode(state, 0);
    const PixelBuffer source = MixedPicture(4000, 3000, 6);
    const double radians = NormalizeAngle(30.0).AngleRadians;
    const uint16_t rw = RotatedWidth(4000, 3000, radians);
    const uint16_t rh = RotatedHeight(4000, 3000, radians);
    const BufferRect view{(rw - 640) / 2, (rh - 480) / 2, 640, 480};
    for (auto _ : state) {
        PixelBuffer out = RotateRegion(source, radians, rw, rh, kBlend, TurnCentres::HalfSizes, view);
        benchmark::DoNotOptimize(out.Words());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(640) * 480);
}
BENCHMARK(BM_RotateRegionView)
    ->ArgNames({"threads", "avx2"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Scale(benchmark::State& state)
{
    const int from = static_cast<int>(state.range(0));
    const int to = static_cast<int>(state.range(1));
    ApplyKernelMode(state, 2);
    const PixelBuffer source = MixedPicture(from, from, 2);
    for (auto _ : state) {
        PixelBuffer out = ScaleBuffer(source, static_cast<uint16_t>(to), static_cast<uint16_t>(to), kBlend);
        benchmark::DoNotOptimize(out.Words());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(to) * to);
}
BENCHMARK(BM_Scale)
    ->ArgNames({"from", "to", "threads", "avx2"})
    ->Args({4096, 1024, 1, 1})
    ->Args({512, 2048, 1, 1})
    ->Args({512, 2048, 0, 1})
    ->Args({512, 2048, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Map1920x1080(benchmark::State& state)
{
    const PixelBuffer source = MixedPicture(1024, 768, 3);
    for (auto _ : state) {
        // A trivial handler: shift the proposed point half a pixel.
        PixelBuffer out = MapBuffer(source, 1920, 1080, kBlend, [](uint16_t, uint16_t, float& ax, float& ay) {
            ax += 0.5f;
            ay += 0.25f;
        });
        benchmark::DoNotOptimize(out.Words());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(1920) * 1080);
}
BENCHMARK(BM_Map1920x1080)->Unit(benchmark::kMillisecond);

// range(3) 1: every pixel of the picture opaque.
void BM_Compose1920x1080(benchmark::State& state)
{
    const int bytesPerPixel = static_cast<int>(state.range(0));
    ApplyKernelMode(state, 1);
    PixelBuffer picture = MixedPicture(1920, 1080, 4);
    if (state.range(3) != 0)
        for (size_t i = 0; i < picture.WordCount(); ++i)
            picture.Words()[i] |= 0xFF000000u;
    const ptrdiff_t stride = (ptrdiff_t(1920) * bytesPerPixel + 3) / 4 * 4;
    std::vector<uint8_t> pixels(size_t(stride) * 1080);
    std::mt19937 rng(5);
    for (auto& p : pixels)
        p = static_cast<uint8_t>(rng());
    const Surface surface{pixels.data(), stride, 1920, 1080, bytesPerPixel};
    for (auto _ : state) {
        // Composing the same background over and over only changes the values, not the work.
        if (bytesPerPixel == 4)
            ComposeMapped(picture, surface);
        else
            ComposeAt(picture, 0, 0, surface);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(1920) * 1080);
}
BENCHMARK(BM_Compose1920x1080)
    ->ArgNames({"bytesPerPixel", "threads", "avx2", "opaque"})
    ->Args({3, 1, 1, 0})
    ->Args({4, 1, 1, 0})
    ->Args({4, 1, 0, 0})
    ->Args({3, 1, 1, 1})
    ->Args({4, 1, 1, 1})
    ->Args({4, 1, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
