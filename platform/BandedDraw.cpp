#include "BandedDraw.h"

#include "Parallel.h"

#include <QPainter>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BANDED_DRAW_SSSE3 1
#endif

namespace BandedDraw {
namespace {

constexpr int DefaultRows = 16;
// Below this a split costs more in hand-over than the painting itself.
constexpr long long DefaultPixels = 1 << 16;

std::atomic<bool> Enabled{true};
std::atomic<int> MinRows{DefaultRows};
std::atomic<long long> MinPixels{DefaultPixels};

// Rows per piece, or 0 when the image goes in one piece.
int Grain(int width, int height)
{
    if (!Enabled.load() || height < 2 || static_cast<long long>(width) * height < MinPixels.load())
        return 0;
    const int threads = std::max(1, Vorlane::KernelThreadCount());
    if (threads == 1)
        return 0;
    // A few pieces a thread evens out threads that start late.
    const int rows = std::max(MinRows.load(), (height + threads * 4 - 1) / (threads * 4));
    return rows >= height ? 0 : rows;
}

// Blue, green, red of a row of RGB32 words, from pixel x on; returns where it stopped.
int Rgb32RowToBgr888Words(const uchar* s, uchar* d, int x, int width)
{
    if constexpr (std::endian::native == std::endian::little) {
        // Four pixels into three words.
        for (; x + 4 <= width; x += 4) {
            uint32_t p[4];
            std::memcpy(p, s + 4 * x, 16);
            const uint32_t out[3] = {(p[0] & 0xFFFFFFu) | p[1] << 24, (p[1] >> 8 & 0xFFFFu) | p[2] << 16,
                                     (p[2] >> 16 & 0xFFu) | p[3] << 8};
            std::memcpy(d + 3 * x, out, 12);
        }
    }
    return x;
}

#if BANDED_DRAW_SSSE3
// Four pixels a step, stored as sixteen bytes of which the last four the next step overwrites; it
// stops while those four still lie inside the row.
__attribute__((target("ssse3"))) int Rgb32RowToBgr888Ssse3(const uchar* s, uchar* d, int width)
{
    const __m128i pick = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * x), _mm_shuffle_epi8(p, pick));
    }
    return x;
}

bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

template <class Body>
void ForRows(int width, int height, Body&& body)
{
    const int grain = Grain(width, height);
    if (grain == 0)
        body(0, height);
    else
        Vorlane::Detail::ParallelFor(height, grain, body);
}

} // namespace

void PaintInBands(QImage& target, const std::function<void(QPainter& painter, int top)>& paint)
{
    if (target.isNull())
        return;
    const int grain = Grain(target.width(), target.height());
    if (grain == 0) {
        QPainter painter(&target);
        paint(painter, 0);
        return;
    }
    // Detached here, once, so no band writes through shared memory.
    uchar* bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    const int width = target.width();
    const QImage::Format format = target.format();
    Vorlane::Detail::ParallelFor(target.height(), grain, [&](int begin, int end) {
        QImage band(bits + begin * stride, width, end - begin, stride, format);
        QPainter painter(&band);
        paint(painter, begin);
    });
}

void FillWhite(QImage& image)
{
    if (image.isNull())
        return;
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const size_t bytes = size_t(image.width()) * size_t(image.depth() / 8);
    ForRows(image.width(), image.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            std::memset(bits + y * stride, 0xFF, bytes);
    });
}

QImage Rgb32ToBgr888(const QImage& image)
{
    if (image.isNull())
        return QImage();
    const int width = image.width();
    QImage out(width, image.height(), QImage::Format_BGR888);
    if (out.isNull())
        return out;
    PreferLargePages(out);
    const uchar* from = image.constBits();
    const qsizetype fromStride = image.bytesPerLine();
    uchar* to = out.bits();
    const qsizetype toStride = out.bytesPerLine();
    // Row padding is no pixel, but zeroed so two captures of one picture are equal byte for byte.
    const size_t padding = size_t(toStride) - size_t(width) * 3;
    ForRows(width, image.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const uchar* s = from + y * fromStride;
            uchar* d = to + y * toStride;
            // RGB32 words are 0xffRRGGBB: blue, green, red, 0xff in memory; the last byte goes.
            int x = 0;
#if BANDED_DRAW_SSSE3
            if (HasSsse3())
                x = Rgb32RowToBgr888Ssse3(s, d, width);
#endif
            x = Rgb32RowToBgr888Words(s, d, x, width);
            for (; x < width; ++x) {
                uint32_t p;
                std::memcpy(&p, s + 4 * x, 4);
                d[3 * x] = uchar(p);
                d[3 * x + 1] = uchar(p >> 8);
                d[3 * x + 2] = uchar(p >> 16);
            }
            std::memset(d + 3 * size_t(width), 0, padding);
        }
    });
    return out;
}

void PreferLargePages(QImage& image)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t Large = uintptr_t(2) << 20;
    // Only images big enough that the allocator maps them on their own, so the advice goes with
    // them when they are freed instead of staying on the heap.
    constexpr qsizetype OwnMapping = qsizetype(32) << 20;
    if (image.isNull() || image.sizeInBytes() < OwnMapping)
        return;
    const auto start = reinterpret_cast<uintptr_t>(image.bits());
    // Only whole large pages inside the image: the memory around it is not ours to advise.
    const uintptr_t begin = (start + Large - 1) & ~(Large - 1);
    const uintptr_t end = (start + uintptr_t(image.sizeInBytes())) & ~(Large - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(image);
#endif
}

void SetBanding(bool on, int rows, long long pixels)
{
    Enabled.store(on);
    MinRows.store(rows > 0 ? rows : DefaultRows);
    MinPixels.store(pixels > 0 ? pixels : DefaultPixels);
}

} // namespace BandedDraw
