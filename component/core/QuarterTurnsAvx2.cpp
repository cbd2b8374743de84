#include "QuarterTurns.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define VORLANE_AVX2 __attribute__((target("avx2")))

namespace Vorlane::Detail {

namespace {

// Row i of the result is column i of the eight rows given.
VORLANE_AVX2 inline void Transpose8(__m256i r[8])
{
    __m256i a[8], b[8];
    for (int i = 0; i < 8; i += 2) {
        a[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
        a[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
        b[i] = _mm256_unpacklo_epi64(a[i], a[i + 2]);
        b[i + 1] = _mm256_unpackhi_epi64(a[i], a[i + 2]);
        b[i + 2] = _mm256_unpacklo_epi64(a[i + 1], a[i + 3]);
        b[i + 3] = _mm256_unpackhi_epi64(a[i + 1], a[i + 3]);
    }
    for (int i = 0; i < 4; ++i) {
        r[i] = _mm256_permute2x128_si256(b[i], b[i + 4], 0x20);
        r[i + 4] = _mm256_permute2x128_si256(b[i], b[i + 4], 0x31);
    }
}

} // namespace

VORLANE_AVX2 void TransposeBandAvx2(const PixelBuffer& source, const PixelPermutation& p, int y0, int x0, int x1,
                                    PixelBuffer& out)
{
    // The band's eight source columns, lowest first; output row y0 + k takes column
    // first + k when ColY is 1, first + 7 - k when it is -1.
    const int first = p.ColY > 0 ? p.Col0 + p.ColY * y0 : p.Col0 + p.ColY * (y0 + 7);
    PixelWord* dest[8];
    for (int k = 0; k < 8; ++k)
        dest[p.ColY > 0 ? k : 7 - k] = out.RowWords(y0 + k);
    const ptrdiff_t step = source.RowStep() * p.RowX;
    for (int x = x0; x < x1; x += 8) {
        const PixelWord* line = source.RowWords(p.Row0 + p.RowX * x) + first;
        __m256i r[8];
        for (int i = 0; i < 8; ++i, line += step)
            r[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line));
        Transpose8(r);
        for (int j = 0; j < 8; ++j)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest[j] + x), r[j]);
    }
}

} // namespace Vorlane::Detail

#endif
