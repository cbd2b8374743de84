#include "ScalingFast.h"

#include "CpuFeatures.h"
#include "FastBlend.h"
#include "FastBlendAvx2.h"
#include "Parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>


namespace Vorlane::Detail {

namespace {

// A column's (or a row's) source index, fraction and edge flag depend on it alone, so
// they are worked once, in the very expressions of the straightforward walk.
struct Scale {
    const PixelBuffer* Picture;
    int RW;
    int RH;
    int DW;
    PixelWord Blend;
    std::vector<int32_t> Col;     // padded to a multiple of 8 with column 0
    std::vector<int32_t> Right;   // -1 where col is the last column: TapsInsideScaled's right edge
    std::vector<float> U;
    bool AllUZero = true;
    // Per 8 columns: whether all their taps lie within 9 source words from the first
    // column's (so two loads and a permute replace the gathers), and their offsets.
    std::vector<uint8_t> Local;
    std::vector<int32_t> Offset;
};

struct RowPlace {
    int Row;
    bool Bottom;
    float V;
};

// The weights of every column for one row fraction v, worked once and shared by all
// rows with that fraction (an enlargement by a simple ratio has only a few).
struct RowWeights {
    float V = 0;
    // Every weight an exact 14-bit fixed-point number (a whole multiple of 2^-14): the
    // integer blend applies.
    bool Fixed14 = true;
    std::vector<float> W;  // weight i of column x at [i * padded + x]
    // Fixed14 only: per 8 columns, 8 vectors of 16-bit weight pairs (see BlendFixed14).
    std::vector<int32_t> Pairs;
};

RowPlace PlaceOfRow(int y, float ky, int rh)
{
    const float sy = static_cast<float>(static_cast<long double>(y) / ky);
    RowPlace p;
    p.Row = static_cast<int>(sy);
    p.Bottom = p.Row == rh - 1;
    p.V = static_cast<float>(static_cast<long double>(sy) - p.Row);
    return p;
}

inline FourTaps TapsAt(const Scale& s, const RowPlace& p, int x)
{
    const int col = s.Col[x];
    return TapsAt(*s.Picture, col, p.Row, TapsInsideScaled(col, p.Row, s.RW, s.RH), s.Blend);
}

void ScaleRowScalar(const Scale& s, const RowPlace& p, RowView<PixelWord> dest)
{
    for (int x = 0; x < s.DW; ++x)
        dest[x] = BlendFourFast(TapsAt(s, p, x), s.U[x], p.V);
}

PixelWord ExtendedPixel(const Scale& s, const RowPlace& p, int x)
{
    return BlendFour(TapsAt(s, p, x), WeightsOf(s.U[x], p.V));
}

#if defined(__x86_64__)

VORLANE_AVX2 inline __m256i LoadEight(const RowView<const PixelWord>& row, int col)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.Span(col, 8)));
}

VORLANE_AVX2 void ScaleRowAvx2(const Scale& s, const RowPlace& p, const RowWeights* table, RowView<PixelWord> dest)
{
    const RowView<const PixelWord> upperRow = s.Picture->Row(p.Row);
    const RowView<const PixelWord> lowerRow = p.Bottom ? upperRow : s.Picture->Row(p.Row + 1); // not read when p.Bottom
    // Every index the gathers use is a column of the row; the loads check their own reach.
    const int* upper = reinterpret_cast<const int*>(upperRow.Span(0, s.RW));
    const int* lower = reinterpret_cast<const int*>(lowerRow.Span(0, s.RW));
    const __m256i blend = _mm256_set1_epi32(static_cast<int>(s.Blend));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i all = _mm256_set1_epi32(-1);

    // On a row that falls on a source row, columns that fall on source columns take
    // the top-left tap unchanged: its weight is exactly 1 and the others exactly 0.
    if (p.V == 0.0f && s.AllUZero) {
        for (int x = 0; x < s.DW; x += 8) {
            const __m256i col = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&s.Col[x]));
            const __m256i tl = _mm256_i32gather_epi32(upper, col, 4);
            const int count = std::min(8, s.DW - x);
            if (count == 8) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest.Span(x, 8)), tl);
            } else {
                alignas(32) PixelWord lane[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(lane), tl);
                std::memcpy(dest.Span(x, count), lane, sizeof(PixelWord) * count);
            }
        }
        return;
    }

    const __m256d v = _mm256_set1_pd(p.V);
    const __m256 fineV = Avx2::FineFraction(_mm256_set1_ps(p.V));
    // The masks are TapsInsideScaled eight lanes at a time: the right taps blend where
    // Right marks the last column, the lower ones on the last row.
    const __m256i bottom = p.Bottom ? all : _mm256_setzero_si256();
    // On a row with v = 0 the lower taps weigh exactly 0: whatever they hold adds 0.
    const bool readLower = !p.Bottom && p.V != 0.0f;
    for (int x = 0; x < s.DW; x += 8) {
        __m256i tl, tr, bl = blend, br = blend;
        if (s.Local[x / 8]) {
            const int first = s.Col[x];
            const __m256i offset = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&s.Offset[x]));
            tl = _mm256_permutevar8x32_epi32(LoadEight(upperRow, first), offset);
            // first + 8 < RW: no column here is the last, so no right tap is the blend pixel.
            tr = _mm256_permutevar8x32_epi32(LoadEight(upperRow, first + 1), offset);
            if (readLower) {
                bl = _mm256_permutevar8x32_epi32(LoadEight(lowerRow, first), offset);
                br = _mm256_permutevar8x32_epi32(LoadEight(lowerRow, first + 1), offset);
            }
        } else {
            const __m256i col = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&s.Col[x]));
            const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&s.Right[x]));
            const __m256i next = _mm256_add_epi32(col, one);
            tl = _mm256_i32gather_epi32(upper, col, 4);
            tr = _mm256_mask_i32gather_epi32(blend, upper, next, _mm256_andnot_si256(right, all), 4);
            if (readLower) {
                bl = _mm256_i32gather_epi32(lower, col, 4);
                br = _mm256_mask_i32gather_epi32(blend, lower, next, _mm256_andnot_si256(_mm256_or_si256(right, bottom), all), 4);
            }
        }
        __m256 unsure = _mm256_setzero_ps();
        __m256i pixels;
        if (table && table->Fixed14) {
            const __m256i* pairs = reinterpret_cast<const __m256i*>(&table->Pairs[size_t(x) * 8]);
            pixels = p.V == 0.0f ? Avx2::BlendFixed14<false>(tl, tr, bl, br, pairs)
                                 : Avx2::BlendFixed14<true>(tl, tr, bl, br, pairs);
        } else {
            __m256 w[4];
            if (table) {
                const size_t padded = s.Col.size();
                for (int i = 0; i < 4; ++i)
                    w[i] = _mm256_loadu_ps(&table->W[i * padded + x]);
            } else {
                const __m256 uf = _mm256_loadu_ps(&s.U[x]);
                const __m256d u0 = _mm256_cvtps_pd(_mm256_castps256_ps128(uf));
                const __m256d u1 = _mm256_cvtps_pd(_mm256_extractf128_ps(uf, 1));
                Avx2::Weights(u0, u1, v, v, _mm256_and_ps(Avx2::FineFraction(uf), fineV), w, unsure);
            }
            pixels = Avx2::Blend<true>(tl, tr, bl, br, w, unsure);
        }
        const int redo = _mm256_movemask_ps(unsure);
        const int count = std::min(8, s.DW - x);
        if (count == 8 && redo == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest.Span(x, 8)), pixels);
            continue;
        }
        alignas(32) PixelWord lane[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lane), pixels);
        for (int i = 0; i < count; ++i)
            if (redo & (1 << i))
                lane[i] = ExtendedPixel(s, p, x + i);
        std::memcpy(dest.Span(x, count), lane, sizeof(PixelWord) * count);
    }
}

#endif

} // namespace

void ScaleInto(const PixelBuffer& source, PixelBuffer& out, PixelWord blendPixel)
{
    Scale s;
    s.Picture = &source;
    s.RW = source.Width();
    s.RH = source.Height();
    s.DW = out.Width();
    const int dh = out.Height();
    s.Blend = blendPixel;
    const float kx = static_cast<float>(static_cast<long double>(s.DW) / s.RW);
    const float ky = static_cast<float>(static_cast<long double>(dh) / s.RH);

    const int padded = (s.DW + 7) / 8 * 8;
    s.Col.assign(padded, 0);
    s.Right.assign(padded, 0);
    s.U.assign(padded, 0.0f);
    for (int x = 0; x < s.DW; ++x) {
        const float sx = static_cast<float>(static_cast<long double>(x) / kx);
        const int col = static_cast<int>(sx);
        s.Col[x] = col;
        s.Right[x] = col == s.RW - 1 ? -1 : 0;
        s.U[x] = static_cast<float>(static_cast<long double>(sx) - col);
        s.AllUZero = s.AllUZero && s.U[x] == 0.0f;
    }

    // Two loads of 8 words from the first column reach words first .. first + 8; the
    // last one must still lie inside the row.
    s.Local.assign(padded / 8, 0);
    s.Offset.assign(padded, 0);
    for (int x = 0; x < s.DW; x += 8) {
        const int last = std::min(s.DW, x + 8) - 1;
        const int first = s.Col[x];
        if (s.Col[last] - first <= 7 && first + 8 < s.RW) {
            s.Local[x / 8] = 1;
            for (int i = x; i < x + 8; ++i)
                s.Offset[i] = i <= last ? s.Col[i] - first : 0;
        }
    }

    bool useAvx2 = false;
#if defined(__x86_64__)
    useAvx2 = KernelsUseAvx2();
#endif
    const int dw = s.DW;
    const int rh = s.RH;
    std::vector<RowPlace> places(dh);
    for (int y = 0; y < dh; ++y)
        places[y] = PlaceOfRow(y, ky, rh);

    // A few distinct row fractions: their weights are worked once each, exactly.
    constexpr size_t kMostTables = 16;
    std::vector<RowWeights> tables;
    std::vector<int> tableOfRow(dh, -1);
    if (useAvx2) {
        for (int y = 0; y < dh && tables.size() <= kMostTables; ++y) {
            size_t k = 0;
            while (k < tables.size() && !(tables[k].V == places[y].V))
                ++k;
            if (k == tables.size()) {
                RowWeights t;
                t.V = places[y].V;
                tables.push_back(std::move(t));
            }
            tableOfRow[y] = static_cast<int>(k);
        }
        if (tables.size() > kMostTables) {
            tables.clear();
            std::fill(tableOfRow.begin(), tableOfRow.end(), -1);
        }
        for (RowWeights& t : tables) {
            t.W.assign(4 * size_t(padded), 0.0f);
            for (int x = 0; x < dw; ++x) {
                TapWeights w;
                if (!WeightsSure(s.U[x], t.V, w))
                    w = WeightsOf(s.U[x], t.V);
                const float each[4] = {w.TopLeft, w.TopRight, w.BottomLeft, w.BottomRight};
                for (int i = 0; i < 4; ++i) {
                    t.W[i * size_t(padded) + x] = each[i];
                    const float scaled = each[i] * 0x1p14f;
                    t.Fixed14 = t.Fixed14 && scaled == std::trunc(scaled);
                }
            }
            if (!t.Fixed14)
                continue;
            t.Pairs.assign(size_t(padded) * 8, 0);
            for (int chunk = 0; chunk < padded / 8; ++chunk)
                for (int k = 0; k < 4; ++k)
                    for (int lane = 0; lane < 8; ++lane) {
                        const size_t x = size_t(chunk) * 8 + k + (lane < 4 ? 0 : 4);
                        auto weight = [&](int i) { return static_cast<int32_t>(t.W[i * size_t(padded) + x] * 0x1p14f); };
                        t.Pairs[(size_t(chunk) * 8 + k) * 8 + lane] = weight(0) | (weight(1) << 16);
                        t.Pairs[(size_t(chunk) * 8 + 4 + k) * 8 + lane] = weight(2) | (weight(3) << 16);
                    }
        }
    }

    ParallelFor(dh, std::max(1, 16384 / std::max(dw, 1)), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const RowPlace& p = places[y];
            const RowView<PixelWord> dest = out.Row(y);
#if defined(__x86_64__)
            if (useAvx2) {
                ScaleRowAvx2(s, p, tableOfRow[y] < 0 ? nullptr : &tables[tableOfRow[y]], dest);
                continue;
            }
#endif
            ScaleRowScalar(s, p, dest);
        }
    });
}

} // namespace Vorlane::Detail
