#include "CompositingRows.h"

#if defined(__x86_64__)

#include <cstring>
#include <immintrin.h>

namespace Vorlane::Detail {

namespace {

// Thirty-two bytes of background d mixed with the picture's bytes s by their alphas a, all
// laid out alike. d (255 - A) + s A is a two-term dot product: with the bytes moved to signed
// range (d - 128, s - 128) one unsigned-by-signed multiply-add gives it less 128 * 255, never
// saturating. The sum plus 127 stays below 65536, and (x * 0x8081) >> 23 is x / 255 for every
// such x. A lane whose alpha is 0 comes out as it went in.
__attribute__((target("avx2"))) inline __m256i MixBytes(__m256i d, __m256i s, __m256i a)
{
    const __m256i signFlip = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i restore = _mm256_set1_epi16(128 * 255 + 127);
    const __m256i reciprocal = _mm256_set1_epi16(static_cast<short>(0x8081));
    const __m256i inverse = _mm256_xor_si256(a, _mm256_set1_epi8(static_cast<char>(0xFF))); // 255 - A
    const __m256i ss = _mm256_xor_si256(s, signFlip);
    const __m256i ds = _mm256_xor_si256(d, signFlip);
    __m256i mixed[2];
    for (int part = 0; part < 2; ++part) {
        const __m256i weights = part ? _mm256_unpackhi_epi8(inverse, a) : _mm256_unpacklo_epi8(inverse, a);
        const __m256i values = part ? _mm256_unpackhi_epi8(ds, ss) : _mm256_unpacklo_epi8(ds, ss);
        const __m256i x = _mm256_add_epi16(_mm256_maddubs_epi16(weights, values), restore);
        mixed[part] = _mm256_srli_epi16(_mm256_mulhi_epu16(x, reciprocal), 7);
    }
    return _mm256_packus_epi16(mixed[0], mixed[1]);
}

} // namespace

// Eight pixels of a four-byte surface at a time.
__attribute__((target("avx2"))) void ComposeRow4Avx2(const PixelWord* words, uint8_t* pixel, int count)
{
    const __m256i toBgra = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5, 4,
                                            7, 10, 9, 8, 11, 14, 13, 12, 15);
    // The fourth byte gets alpha 0, so it comes out as it went in.
    const char z = static_cast<char>(0x80);
    const __m256i toAlpha = _mm256_setr_epi8(3, 3, 3, z, 7, 7, 7, z, 11, 11, 11, z, 15, 15, 15, z, 3, 3, 3, z, 7, 7, 7,
                                             z, 11, 11, 11, z, 15, 15, 15, z);
    const __m256i alphas = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 8 <= count; i += 8, pixel += 32) {
        // The loop waits on memory, not on arithmetic: ask for both rows a kilobyte ahead.
        _mm_prefetch(reinterpret_cast<const char*>(words + i) + 1024, _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(pixel) + 1024, _MM_HINT_T0);
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixel));
        const __m256i s = _mm256_shuffle_epi8(p, toBgra);
        // Alpha 255 mixes to s exactly, so eight opaque pixels are copied, the fourth
        // bytes kept.
        const __m256i result = _mm256_testc_si256(p, alphas) ? _mm256_blendv_epi8(s, d, alphas)
                                                             : MixBytes(d, s, _mm256_shuffle_epi8(p, toAlpha));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixel), result);
    }
    ComposeRowScalar(words + i, pixel, count - i, 4);
}

// The same blend on a three-byte surface: each 128-bit half takes four pixels (twelve
// bytes, loaded as sixteen, the last four unused). Four bytes past the eight pixels
// are read, so the loop stops ten pixels short of the row's end.
__attribute__((target("avx2"))) void ComposeRow3Avx2(const PixelWord* words, uint8_t* pixel, int count)
{
    const char z = static_cast<char>(0x80);
    const __m256i toBgr = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, z, z, z, z, 2, 1, 0, 6, 5, 4, 10, 9,
                                           8, 14, 13, 12, z, z, z, z);
    const __m256i toAlpha = _mm256_setr_epi8(3, 3, 3, 7, 7, 7, 11, 11, 11, 15, 15, 15, z, z, z, z, 3, 3, 3, 7, 7, 7, 11,
                                             11, 11, 15, 15, 15, z, z, z, z);
    const __m256i alphas = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 10 <= count; i += 8, pixel += 24) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + i));
        const __m256i s = _mm256_shuffle_epi8(p, toBgr);
        __m256i result = s; // eight opaque pixels are copied
        if (!_mm256_testc_si256(p, alphas)) {
            const __m256i d = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel))),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel + 12)), 1);
            result = MixBytes(d, s, _mm256_shuffle_epi8(p, toAlpha));
        }
        // Twelve bytes a half, exactly: a wider store would overlap the next loads and
        // stall them.
        const __m128i low = _mm256_castsi256_si128(result);
        const __m128i high = _mm256_extracti128_si256(result, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pixel), low);
        const int lowTail = _mm_extract_epi32(low, 2);
        std::memcpy(pixel + 8, &lowTail, 4);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pixel + 12), high);
        const int highTail = _mm_extract_epi32(high, 2);
        std::memcpy(pixel + 20, &highTail, 4);
    }
    ComposeRowScalar(words + i, pixel, count - i, 3);
}

} // namespace Vorlane::Detail

#endif
