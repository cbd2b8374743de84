#pragma once

// The shortcuts of FastBlend.h over eight pixels at a time, for the AVX2 forms of the
// kernels. Lanes the shortcuts cannot settle come back marked; the caller works those
// pixels in the extended form. Never contracted: there is no FMA here.

#if defined(__x86_64__)

#include "FastBlend.h"

#include <cstring>
#include <immintrin.h>

#define VORLANE_AVX2 __attribute__((target("avx2")))

namespace Vorlane::Detail::Avx2 {

VORLANE_AVX2 inline __m256 Join(__m128 low, __m128 high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

VORLANE_AVX2 inline __m256 Narrow(__m256d v0, __m256d v1)
{
    return Join(_mm256_cvtpd_ps(v0), _mm256_cvtpd_ps(v1));
}

// Eight doubles rounded to float; lanes within slack of a rounding boundary (value +- slack
// round apart) are marked unsure.
VORLANE_AVX2 inline __m256 NarrowMarkingNearBoundary(__m256d v0, __m256d v1, __m256d slack, __m256& unsure)
{
    const __m256 low = Narrow(_mm256_sub_pd(v0, slack), _mm256_sub_pd(v1, slack));
    const __m256 high = Narrow(_mm256_add_pd(v0, slack), _mm256_add_pd(v1, slack));
    unsure = _mm256_or_ps(unsure, _mm256_cmp_ps(low, high, _CMP_NEQ_UQ));
    return low;
}

VORLANE_AVX2 inline __m256 FineFraction(__m256 x)
{
    const __m256 scaled = _mm256_mul_ps(x, _mm256_set1_ps(0x1p26f));
    return _mm256_cmp_ps(scaled, _mm256_round_ps(scaled, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), _CMP_EQ_OQ);
}

// The weights of eight (u, v) pairs from their double products; fine fractions make
// the products exact, the rest must pass the slack test.
VORLANE_AVX2 inline void Weights(__m256d u0, __m256d u1, __m256d v0, __m256d v1, __m256 exact, __m256 w[4],
                                 __m256& unsure)
{
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d a0 = _mm256_sub_pd(one, u0), a1 = _mm256_sub_pd(one, u1);
    const __m256d b0 = _mm256_sub_pd(one, v0), b1 = _mm256_sub_pd(one, v1);
    const __m256d p[4][2] = {{_mm256_mul_pd(a0, b0), _mm256_mul_pd(a1, b1)},
                             {_mm256_mul_pd(u0, b0), _mm256_mul_pd(u1, b1)},
                             {_mm256_mul_pd(a0, v0), _mm256_mul_pd(a1, v1)},
                             {_mm256_mul_pd(u0, v0), _mm256_mul_pd(u1, v1)}};
    for (int i = 0; i < 4; ++i)
        w[i] = Narrow(p[i][0], p[i][1]);
    if (_mm256_movemask_ps(exact) == 0xFF)
        return;
    const __m256d down = _mm256_set1_pd(kProductDown);
    const __m256d up = _mm256_set1_pd(kProductUp);
    for (int i = 0; i < 4; ++i) {
        const __m256 low = Narrow(_mm256_mul_pd(p[i][0], down), _mm256_mul_pd(p[i][1], down));
        const __m256 high = Narrow(_mm256_mul_pd(p[i][0], up), _mm256_mul_pd(p[i][1], up));
        unsure = _mm256_or_ps(unsure, _mm256_andnot_ps(exact, _mm256_cmp_ps(low, high, _CMP_NEQ_UQ)));
    }
}

VORLANE_AVX2 inline __m256d Widen(__m256 x, int half)
{
    return _mm256_cvtps_pd(half ? _mm256_extractf128_ps(x, 1) : _mm256_castps256_ps128(x));
}

// WeightsOfFractions where every fraction is a whole multiple of 2^-24.
VORLANE_AVX2 inline void WeightsOfWholeFractions(__m256 u, __m256 v, __m256 w[4])
{
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 a = _mm256_sub_ps(one, u), b = _mm256_sub_ps(one, v);
    w[0] = _mm256_mul_ps(a, b);
    w[1] = _mm256_mul_ps(u, b);
    w[2] = _mm256_mul_ps(a, v);
    w[3] = _mm256_mul_ps(u, v);
}

// The weights of eight (u, v) pairs, the short way when every fraction is a whole
// multiple of 2^-24 (a point at least 1/2 from zero): then 1 - u and 1 - v are exact in
// float, each product of two such 24-bit values is exact in extended, and one float
// multiply rounds it just as the extended form's store to float does. Otherwise the
// products are formed in double.
// Lanes outside `used` do not count.
VORLANE_AVX2 inline void WeightsOfFractions(__m256 u, __m256 v, __m256 used, __m256 w[4], __m256& unsure)
{
    const __m256 scale = _mm256_set1_ps(0x1p24f);
    const __m256 su = _mm256_mul_ps(u, scale), sv = _mm256_mul_ps(v, scale);
    const __m256 whole
        = _mm256_and_ps(_mm256_cmp_ps(su, _mm256_round_ps(su, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), _CMP_EQ_OQ),
                        _mm256_cmp_ps(sv, _mm256_round_ps(sv, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), _CMP_EQ_OQ));
    if (_mm256_movemask_ps(_mm256_or_ps(whole, _mm256_andnot_ps(used, _mm256_castsi256_ps(_mm256_set1_epi32(-1)))))
        == 0xFF) {
        WeightsOfWholeFractions(u, v, w);
        return;
    }
    Weights(Widen(u, 0), Widen(u, 1), Widen(v, 0), Widen(v, 1), _mm256_and_ps(FineFraction(u), FineFraction(v)), w,
            unsure);
}

// Byte k of each pixel into the low byte of its lane, the rest zero (pshufb indexes bytes
// within each 128-bit half: pixel j of a half starts at byte 4 j).
VORLANE_AVX2 inline __m256i PickByte(int k)
{
    const int p = int(0x80808000u) + k;
    return _mm256_setr_epi32(p, p + 4, p + 8, p + 12, p, p + 4, p + 8, p + 12);
}

// The byte pick chooses of each pixel of x, as a float.
VORLANE_AVX2 inline __m256 ChannelOf(__m256i x, __m256i pick)
{
    return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(x, pick));
}

// |sum - rounded|.
VORLANE_AVX2 inline __m256 Distance(__m256 sum, __m256 rounded)
{
    return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), _mm256_sub_ps(sum, rounded));
}

// ((x1 w1 + x2 w2) + x3 w3) + x4 w4, as the extended form orders it.
VORLANE_AVX2 inline __m256 WeightedSum(const __m256 x[4], const __m256 w[4])
{
    return _mm256_add_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x[0], w[0]), _mm256_mul_ps(x[1], w[1])), _mm256_mul_ps(x[2], w[2])),
        _mm256_mul_ps(x[3], w[3]));
}

// Lanes whose four weights are all whole multiples of 2^-16, where every float product and
// sum of bytes is exact.
VORLANE_AVX2 inline __m256 FloatExactLanes(const __m256 w[4])
{
    __m256 floatExact = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    for (int i = 0; i < 4; ++i) {
        const __m256 scaled = _mm256_mul_ps(w[i], _mm256_set1_ps(0x1p16f));
        floatExact = _mm256_and_ps(
            floatExact,
            _mm256_cmp_ps(scaled, _mm256_round_ps(scaled, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), _CMP_EQ_OQ));
    }
    return floatExact;
}

// Per 128-bit half the channels r0..r3 g0..g3 b0..b3 a0..a3 as bytes, then interleaved per
// pixel.
VORLANE_AVX2 inline __m256i PackChannels(const __m256i channel[4])
{
    const __m256i bytes
        = _mm256_packus_epi16(_mm256_packus_epi32(channel[0], channel[1]), _mm256_packus_epi32(channel[2], channel[3]));
    const __m256i interleave = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5,
                                                9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    return _mm256_shuffle_epi8(bytes, interleave);
}

// BlendFour over eight pixels. Sums are formed in float. Where every weight is a whole
// multiple of 2^-16 (as scaling by simple ratios gives) the float sums are exact, so a
// tie there is a true tie and rounds as the extended form does. Elsewhere a lane whose
// sum lies near a tie is marked, for the caller to work in the extended form.
template <bool MaybeFloatExact>
VORLANE_AVX2 inline __m256i Blend(__m256i tl, __m256i tr, __m256i bl, __m256i br, const __m256 w[4], __m256& unsure)
{
    __m256i channel[4];
    __m256 farthest = _mm256_setzero_ps();
    for (int k = 0; k < 4; ++k) {
        const __m256i pick = PickByte(k);
        const __m256 c[4] = {ChannelOf(tl, pick), ChannelOf(tr, pick), ChannelOf(bl, pick), ChannelOf(br, pick)};
        const __m256 sum = WeightedSum(c, w);
        const __m256 rounded = _mm256_round_ps(sum, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        farthest = _mm256_max_ps(farthest, Distance(sum, rounded));
        // Weights from WeightsOf keep every sum within 0 .. 255.0001: no clamp is needed.
        channel[k] = _mm256_cvtps_epi32(rounded);
    }
    __m256 tie = _mm256_cmp_ps(farthest, _mm256_set1_ps(kTieRoom), _CMP_NLE_UQ);
    if (MaybeFloatExact && _mm256_movemask_ps(tie) != 0)
        tie = _mm256_andnot_ps(FloatExactLanes(w), tie);
    unsure = _mm256_or_ps(unsure, tie);
    return PackChannels(channel);
}

// BlendFourPremultiplied over eight pixels, in float. Alpha is Blend's, and where it comes out 0
// so are the colour channels. Elsewhere each colour channel is P / A: the products a c are whole
// numbers below 2^16, exact in float, and with every term non-negative the two sums and the
// quotient lie within 9 units of 2^-24 of the exact value (A exceeds 1/2 there, so even products
// too small for a float's full precision move nothing), under 2^-12.8 for a channel of at most
// 255. So a quotient 2^-12 or more from a half rounds as the extended form's does; lanes nearer
// one are marked, as are the straight sums' near ties where alpha is 0.
template <bool MaybeFloatExact>
VORLANE_AVX2 inline __m256i BlendPremultiplied(__m256i tl, __m256i tr, __m256i bl, __m256i br, const __m256 w[4],
                                               __m256& unsure)
{
    const __m256i pickAlpha = PickByte(3);
    const __m256 a[4]
        = {ChannelOf(tl, pickAlpha), ChannelOf(tr, pickAlpha), ChannelOf(bl, pickAlpha), ChannelOf(br, pickAlpha)};
    const __m256 alphaSum = WeightedSum(a, w);
    const __m256 alpha = _mm256_round_ps(alphaSum, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256 clear = _mm256_cmp_ps(alpha, _mm256_setzero_ps(), _CMP_EQ_OQ);
    const bool anyClear = _mm256_movemask_ps(clear) != 0;
    // The straight sums' distance from their roundings (alpha's, and the colours' where alpha is
    // 0), and the quotients' where it is not.
    __m256 farthest = Distance(alphaSum, alpha);
    __m256 farthestQuotient = _mm256_setzero_ps();
    __m256i channel[4];
    channel[3] = _mm256_cvtps_epi32(alpha);
    for (int k = 0; k < 3; ++k) {
        const __m256i pick = PickByte(k);
        const __m256 c[4] = {ChannelOf(tl, pick), ChannelOf(tr, pick), ChannelOf(bl, pick), ChannelOf(br, pick)};
        const __m256 p[4] = {_mm256_mul_ps(c[0], a[0]), _mm256_mul_ps(c[1], a[1]), _mm256_mul_ps(c[2], a[2]),
                             _mm256_mul_ps(c[3], a[3])};
        // 0 / 0 in the clear lanes, which take the straight sum instead.
        const __m256 quotient = _mm256_div_ps(WeightedSum(p, w), alphaSum);
        __m256 value = _mm256_round_ps(quotient, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        farthestQuotient = _mm256_max_ps(farthestQuotient, _mm256_andnot_ps(clear, Distance(quotient, value)));
        if (anyClear) {
            const __m256 sum = WeightedSum(c, w);
            const __m256 rounded = _mm256_round_ps(sum, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
            farthest = _mm256_max_ps(farthest, _mm256_and_ps(clear, Distance(sum, rounded)));
            value = _mm256_blendv_ps(value, rounded, clear);
        }
        channel[k] = _mm256_cvtps_epi32(value);
    }
    __m256 tie = _mm256_cmp_ps(farthest, _mm256_set1_ps(kTieRoom), _CMP_NLE_UQ);
    if (MaybeFloatExact && _mm256_movemask_ps(tie) != 0)
        tie = _mm256_andnot_ps(FloatExactLanes(w), tie);
    tie = _mm256_or_ps(tie, _mm256_cmp_ps(farthestQuotient, _mm256_set1_ps(0.5f - 0x1p-12f), _CMP_NLE_UQ));
    unsure = _mm256_or_ps(unsure, tie);
    return PackChannels(channel);
}

// BlendFour over eight pixels whose weights are all whole multiples of 2^-14: every
// product and sum is then an exact integer count of 2^-14, so 16-bit multiply-adds give
// the exact sum, and rounding it to nearest, ties to even, is exact too. pairs holds,
// per pixel k of the first half (and k + 4 of the second), the weights of the left and
// right taps as two 16-bit numbers, four lanes each (one per channel): pairs[k] for the
// upper taps and pairs[4 + k] for the lower ones.
// WithLower false: the lower taps' weights are all 0 (a row on a source row), so they
// are left out.
template <bool WithLower>
VORLANE_AVX2 inline __m256i BlendFixed14(__m256i tl, __m256i tr, __m256i bl, __m256i br, const __m256i* pairs)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i upperLow = _mm256_unpacklo_epi8(tl, tr), upperHigh = _mm256_unpackhi_epi8(tl, tr);
    const __m256i lowerLow = _mm256_unpacklo_epi8(bl, br), lowerHigh = _mm256_unpackhi_epi8(bl, br);
    // Pixel k (and k + 4): its four channels as (left, right) pairs of 16-bit values.
    const __m256i upper[4] = {_mm256_unpacklo_epi8(upperLow, zero), _mm256_unpackhi_epi8(upperLow, zero),
                              _mm256_unpacklo_epi8(upperHigh, zero), _mm256_unpackhi_epi8(upperHigh, zero)};
    const __m256i lower[4] = {_mm256_unpacklo_epi8(lowerLow, zero), _mm256_unpackhi_epi8(lowerLow, zero),
                              _mm256_unpacklo_epi8(lowerHigh, zero), _mm256_unpackhi_epi8(lowerHigh, zero)};
    // The sum is below 2^22, so it and its scaled value are exact in float, and the
    // conversion back rounds to nearest, ties to even.
    const __m256 unit = _mm256_set1_ps(0x1p-14f);
    __m256i rounded[4];
    for (int k = 0; k < 4; ++k) {
        __m256i sum = _mm256_madd_epi16(upper[k], _mm256_loadu_si256(pairs + k));
        if (WithLower)
            sum = _mm256_add_epi32(sum, _mm256_madd_epi16(lower[k], _mm256_loadu_si256(pairs + 4 + k)));
        rounded[k] = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(sum), unit));
    }
    return _mm256_packus_epi16(_mm256_packus_epi32(rounded[0], rounded[1]),
                               _mm256_packus_epi32(rounded[2], rounded[3]));
}

// Stores the count (at most 8) pixels of the chunk at column x of dest, the lanes marked in
// redo worked afresh by extended(column).
template <class Extended>
VORLANE_AVX2 inline void StoreChunk(RowView<PixelWord> dest, int x, int count, __m256i pixels, int redo,
                                    Extended&& extended)
{
    if (count == 8 && redo == 0) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest.Span(x, 8)), pixels);
        return;
    }
    alignas(32) PixelWord lane[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lane), pixels);
    for (int i = 0; i < count; ++i)
        if (redo & (1 << i))
            lane[i] = extended(x + i);
    std::memcpy(dest.Span(x, count), lane, sizeof(PixelWord) * count);
}

} // namespace Vorlane::Detail::Avx2

#endif
