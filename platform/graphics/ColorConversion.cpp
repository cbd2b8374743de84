#include "ColorConversion.h"

#include "BandedDraw.h"
#include "LargePages.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define COLOR_CONVERSION_SSSE3 1
#endif

namespace Vorlane {

namespace BandedDraw {
namespace {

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

#if COLOR_CONVERSION_SSSE3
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

} // namespace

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
    ForEachBand(width, image.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const uchar* s = from + y * fromStride;
            uchar* d = to + y * toStride;
            // RGB32 words are 0xffRRGGBB: blue, green, red, 0xff in memory; the last byte goes.
            int x = 0;
#if COLOR_CONVERSION_SSSE3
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

} // namespace BandedDraw

} // namespace Vorlane
