#pragma once

// The shortcuts of FastBlend.h over eight pixels at a time, for the AVX2 forms of the
// kernels. Lanes the shortcuts cannot settle come back marked; the caller works those
// pixels in the extended form. Never contracted: there is no FMA here.

#if defined(__x86_64__)

#include "FastBlend.h"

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

// Eight doubles rounded to float; lanes where value +- slack round apart are marked.
VORLANE_AVX2 inline __m256 NarrowSure(__m256d v0, __m256d v1, __m256d slack, __m256& unsure)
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

// BlendFour over eight pixels. Sums are formed in float. Where every weight is a whole
// multiple of 2^-16 (as scaling by simple ratios gives) the float sums are exact, so a
// tie there is a true tie and rounds as the extended form does. Elsewhere a lane near a
// tie is formed again in double, exact when its weights are coarse, and marked when not.
template <bool MaybeFloatExact>
VORLANE_AVX2 inline __m256i Blend(__m256i tl, __m256i tr, __m256i bl, __m256i br, const __m256 w[4],
                                  __m256& unsure)
{
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256 room = _mm256_set1_ps(kTieRoom);
    const __m256 signBit = _mm256_set1_ps(-0.0f);
    const __m256i taps[4] = {tl, tr, bl, br};
    __m256 floatExact = _mm256_setzero_ps();
    for (int i = 0; MaybeFloatExact && i < 4; ++i) {
        if (i == 0)
            floatExact = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
        const __m256 scaled = _mm256_mul_ps(w[i], _mm256_set1_ps(0x1p16f));
        floatExact = _mm256_and_ps(floatExact, _mm256_cmp_ps(scaled, _mm256_round_ps(scaled, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), _CMP_EQ_OQ));
    }
    __m256i result = _mm256_setzero_si256();
    for (int shift = 0; shift < 32; shift += 8) {
        const __m128i count = _mm_cvtsi32_si128(shift);
        __m256i c[4];
        __m256 sum = _mm256_setzero_ps();
        for (int i = 0; i < 4; ++i) {
            c[i] = _mm256_and_si256(_mm256_srl_epi32(taps[i], count), byteMask);
            const __m256 term = _mm256_mul_ps(_mm256_cvtepi32_ps(c[i]), w[i]);
            sum = i == 0 ? term : _mm256_add_ps(sum, term);
        }
        const __m256 rounded = _mm256_round_ps(sum, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __m256 distance = _mm256_andnot_ps(signBit, _mm256_sub_ps(sum, rounded));
        const __m256 tie = _mm256_andnot_ps(floatExact, _mm256_cmp_ps(distance, room, _CMP_NLE_UQ));
        __m256i value = _mm256_cvtps_epi32(rounded);
        if (_mm256_movemask_ps(tie) != 0) {
            const __m256 smallest = _mm256_set1_ps(0x1p-21f);
            const __m256 zero = _mm256_setzero_ps();
            __m256 coarse = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
            for (int i = 0; i < 4; ++i)
                coarse = _mm256_and_ps(coarse, _mm256_or_ps(_mm256_cmp_ps(w[i], zero, _CMP_EQ_OQ),
                                                            _mm256_cmp_ps(w[i], smallest, _CMP_GE_OQ)));
            __m128i exact[2];
            for (int half = 0; half < 2; ++half) {
                __m256d total = _mm256_setzero_pd();
                for (int i = 0; i < 4; ++i) {
                    const __m128i ci = half ? _mm256_extracti128_si256(c[i], 1) : _mm256_castsi256_si128(c[i]);
                    const __m256d term = _mm256_mul_pd(_mm256_cvtepi32_pd(ci), Widen(w[i], half));
                    total = i == 0 ? term : _mm256_add_pd(total, term);
                }
                exact[half] = _mm256_cvtpd_epi32(_mm256_round_pd(total, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
            }
            const __m256i exactValue = _mm256_inserti128_si256(_mm256_castsi128_si256(exact[0]), exact[1], 1);
            value = _mm256_blendv_epi8(value, exactValue, _mm256_castps_si256(tie));
            unsure = _mm256_or_ps(unsure, _mm256_andnot_ps(coarse, tie));
        }
        // Weights from WeightsOf keep every sum within 0 .. 255.0001, so the rounded value
        // needs no clamp.
        result = _mm256_or_si256(result, _mm256_sll_epi32(value, count));
    }
    return result;
}

} // namespace Vorlane::Detail::Avx2

#endif
