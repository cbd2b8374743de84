#include "Compositing.h"

#include "CompositingRows.h"
#include "CpuFeatures.h"
#include "Parallel.h"

#include <algorithm>

namespace Vorlane {

namespace {

bool Usable(const Surface& s)
{
    return s.TopRow && s.Width > 0 && s.Height > 0 && (s.BytesPerPixel == 3 || s.BytesPerPixel == 4);
}

// d + a (s - d) rounded, with a = A / 255 in double, is never within 1/510 of a half,
// so it is the integer nearest (d (255 - A) + s A) / 255. That is exact integer work,
// and it leaves d alone at A = 0 and gives s at A = 255, so one form serves every
// alpha. The straightforward extended form is Reference::CompositePixel.
inline uint8_t Mix(unsigned d, unsigned s, unsigned alpha)
{
    return static_cast<uint8_t>((d * (255u - alpha) + s * alpha + 127u) / 255u);
}

// Without branches: alphas 0 and 255 take the same form, and random alphas would
// leave the branches guessing.
void MixRun(const PixelWord* words, uint8_t* pixel, int count, int bytesPerPixel)
{
    for (int i = 0; i < count; ++i, pixel += bytesPerPixel) {
        const PixelWord p = words[i];
        const unsigned alpha = AlphaOf(p);
        pixel[0] = Mix(pixel[0], BlueOf(p), alpha);
        pixel[1] = Mix(pixel[1], GreenOf(p), alpha);
        pixel[2] = Mix(pixel[2], RedOf(p), alpha);
    }
}

void ComposeRow(const PixelWord* words, uint8_t* pixel, int count, int bytesPerPixel, bool useAvx2)
{
#if defined(__x86_64__)
    if (useAvx2) {
        if (bytesPerPixel == 4)
            Detail::ComposeRow4Avx2(words, pixel, count);
        else
            Detail::ComposeRow3Avx2(words, pixel, count);
        return;
    }
#endif
    (void)useAvx2;
    Detail::ComposeRowScalar(words, pixel, count, bytesPerPixel);
}

// Rows are independent, so large surfaces split across the kernel threads.
constexpr int kPixelsPerPiece = 65536;

} // namespace

// Alpha 255 mixes to the picture's bytes exactly, so a run of eight opaque pixels, the
// common case inside a picture, is copied; a run with any other alpha is mixed whole,
// so random alphas still take one predictable path.
void Detail::ComposeRowScalar(const PixelWord* words, uint8_t* pixel, int count, int bytesPerPixel)
{
    constexpr int kRun = 8;
    int i = 0;
    for (; i + kRun <= count; i += kRun, pixel += kRun * bytesPerPixel) {
        PixelWord common = 0xFFFFFFFFu;
        for (int k = 0; k < kRun; ++k)
            common &= words[i + k];
        if (AlphaOf(common) != 255) {
            MixRun(words + i, pixel, kRun, bytesPerPixel);
            continue;
        }
        for (int k = 0; k < kRun; ++k) {
            const PixelWord p = words[i + k];
            uint8_t* bgr = pixel + k * bytesPerPixel;
            bgr[0] = BlueOf(p);
            bgr[1] = GreenOf(p);
            bgr[2] = RedOf(p);
        }
    }
    MixRun(words + i, pixel, count - i, bytesPerPixel);
}

void CompositePixel(PixelWord P, uint8_t* bgr)
{
    const unsigned alpha = AlphaOf(P);
    if (alpha == 0)
        return;
    if (alpha == 255) {
        bgr[0] = BlueOf(P);
        bgr[1] = GreenOf(P);
        bgr[2] = RedOf(P);
        return;
    }
    bgr[0] = Mix(bgr[0], BlueOf(P), alpha);
    bgr[1] = Mix(bgr[1], GreenOf(P), alpha);
    bgr[2] = Mix(bgr[2], RedOf(P), alpha);
}

void ComposeMapped(const PixelBuffer& mapped, const Surface& s)
{
    if (mapped.IsEmpty() || !Usable(s) || mapped.Width() != s.Width || mapped.Height() != s.Height)
        return;
    // Buffer row y, counted from the top as the surface's rows are, lands on surface row y.
    const bool useAvx2 = KernelsUseAvx2();
    Detail::ParallelFor(s.Height, std::max(1, kPixelsPerPiece / s.Width), [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            ComposeRow(mapped.Row(y).Span(0, s.Width), s.TopRow + y * s.Stride, s.Width, s.BytesPerPixel, useAvx2);
    });
}

void ComposeAt(const PixelBuffer& b, int originX, int originY, const Surface& s)
{
    if (b.IsEmpty() || !Usable(s))
        return;
    // Buffer rows j and columns i that land inside the surface: 0 <= origin + j < size
    // and j < the buffer's size. Worked in 64 bits so no origin can overflow.
    const long long x = originX;
    const long long y = originY;
    const long long firstRow = std::max(0LL, -y);
    const long long endRow = std::min<long long>(b.Height(), s.Height - y);
    const long long firstCol = std::max(0LL, -x);
    const long long endCol = std::min<long long>(b.Width(), s.Width - x);
    if (firstRow >= endRow || firstCol >= endCol)
        return;
    const bool useAvx2 = KernelsUseAvx2();
    const int rows = static_cast<int>(endRow - firstRow);
    const int cols = static_cast<int>(endCol - firstCol);
    Detail::ParallelFor(rows, std::max(1, kPixelsPerPiece / cols), [&](int begin, int end) {
        for (int k = begin; k < end; ++k) {
            const long long j = firstRow + k;
            const PixelWord* words = b.Row(static_cast<int>(j)).Span(static_cast<int>(firstCol), cols);
            uint8_t* pixel = s.TopRow + (y + j) * s.Stride + (x + firstCol) * s.BytesPerPixel;
            ComposeRow(words, pixel, cols, s.BytesPerPixel, useAvx2);
        }
    });
}

} // namespace Vorlane
