#include "ScalingRows.h"

#if defined(__x86_64__)

#include "BilinearTaps.h"
#include "FastBlendAvx2.h"

#include <algorithm>
#include <cmath>

namespace Vorlane::Detail {

void PrepareAvx2Columns(Scale& s)
{
    const size_t padded = s.Col.size();
    s.Right.assign(padded, 0);
    for (int x = 0; x < s.DW; ++x)
        s.Right[x] = TapsInsideScaled(s.Col[x], 0, s.RW, s.RH).TopRight ? 0 : -1;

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
}

namespace {

// The four weights of every column for t.V, exactly, and whether all are Fixed14.
void FillWeights(const Scale& s, RowWeights& t)
{
    const size_t padded = s.Col.size();
    t.W.assign(4 * padded, 0.0f);
    for (int x = 0; x < s.DW; ++x) {
        TapWeights w;
        if (!WeightsSure(s.U[x], t.V, w))
            w = WeightsOf(s.U[x], t.V);
        const float each[4] = {w.TopLeft, w.TopRight, w.BottomLeft, w.BottomRight};
        for (int i = 0; i < 4; ++i) {
            t.W[i * padded + x] = each[i];
            const float scaled = each[i] * 0x1p14f;
            t.Fixed14 = t.Fixed14 && scaled == std::trunc(scaled);
        }
    }
}

// The weights as the 16-bit pairs BlendFixed14 takes.
void PackFixed14Pairs(const Scale& s, RowWeights& t)
{
    const size_t padded = s.Col.size();
    t.Pairs.assign(padded * 8, 0);
    for (size_t chunk = 0; chunk < padded / 8; ++chunk)
        for (int k = 0; k < 4; ++k)
            for (int lane = 0; lane < 8; ++lane) {
                const size_t x = chunk * 8 + k + (lane < 4 ? 0 : 4);
                auto weight = [&](int i) { return static_cast<int32_t>(t.W[i * padded + x] * 0x1p14f); };
                t.Pairs[(chunk * 8 + k) * 8 + lane] = weight(0) | (weight(1) << 16);
                t.Pairs[(chunk * 8 + 4 + k) * 8 + lane] = weight(2) | (weight(3) << 16);
            }
}

} // namespace

WeightTables WeightTablesOf(const Scale& s, const std::vector<RowPlace>& places)
{
    // A few distinct row fractions: their weights are worked once each, exactly.
    constexpr size_t kMostTables = 16;
    const int dh = static_cast<int>(places.size());
    WeightTables w;
    w.TableOfRow.assign(dh, -1);
    for (int y = 0; y < dh && w.Tables.size() <= kMostTables; ++y) {
        size_t k = 0;
        while (k < w.Tables.size() && !(w.Tables[k].V == places[y].V))
            ++k;
        if (k == w.Tables.size()) {
            RowWeights t;
            t.V = places[y].V;
            w.Tables.push_back(std::move(t));
        }
        w.TableOfRow[y] = static_cast<int>(k);
    }
    if (w.Tables.size() > kMostTables) {
        w.Tables.clear();
        std::fill(w.TableOfRow.begin(), w.TableOfRow.end(), -1);
    }
    for (RowWeights& t : w.Tables) {
        FillWeights(s, t);
        if (t.Fixed14)
            PackFixed14Pairs(s, t);
    }
    return w;
}

namespace {

VORLANE_AVX2 inline __m256i LoadEight(const RowView<const PixelWord>& row, int col)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.Span(col, 8)));
}

// The source rows one output row reads, and how.
struct RowSource {
    RowView<const PixelWord> Upper, Lower; // Lower stands in for Upper on the last row, unread
    bool Bottom;                           // TapsInsideScaled's bottom edge: the lower taps are the blend pixel
    bool ReadLower;                        // false on the last row, and where v = 0 makes the lower taps weigh 0
};

struct ChunkTaps {
    __m256i TopLeft, TopRight, BottomLeft, BottomRight;
};

// The taps of the eight columns from x. The masks are TapsInsideScaled eight lanes at a
// time: the right taps blend where Right marks the last column, the lower ones on the last
// row.
VORLANE_AVX2 inline ChunkTaps FetchTaps(const Scale& s, const RowSource& r, int x)
{
    const __m256i blend = _mm256_set1_epi32(static_cast<int>(s.Blend.Pixel));
    ChunkTaps taps{blend, blend, blend, blend};
    if (s.Local[x / 8]) {
        const int first = s.Col[x];
        const __m256i offset = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&s.Offset[x]));
        taps.TopLeft = _mm256_permutevar8x32_epi32(LoadEight(r.Upper, first), offset);
        // first + 8 < RW: no column here is the last, so no right tap is the blend pixel.
        taps.TopRight = _mm256_permutevar8x32_epi32(LoadEight(r.Upper, first + 1), offset);
        if (r.ReadLower) {
            taps.BottomLeft = _mm256_permutevar8x32_epi32(LoadEight(r.Lower, first), offset);
            taps.BottomRight = _mm256_permutevar8x32_epi32(LoadEight(r.Lower, first + 1), offset);
        }
        return taps;
    }
    // Every index the gathers use is a column of the row.
    const int* upper = reinterpret_cast<const int*>(r.Upper.Span(0, s.RW));
    const int* lower = reinterpret_cast<const int*>(r.Lower.Span(0, s.RW));
    const __m256i all = _mm256_set1_epi32(-1);
    const __m256i bottom = r.Bottom ? all : _mm256_setzero_si256();
    const __m256i col = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&s.Col[x]));
    const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&s.Right[x]));
    const __m256i next = _mm256_add_epi32(col, _mm256_set1_epi32(1));
    taps.TopLeft = _mm256_i32gather_epi32(upper, col, 4);
    taps.TopRight = _mm256_mask_i32gather_epi32(blend, upper, next, _mm256_andnot_si256(right, all), 4);
    if (r.ReadLower) {
        taps.BottomLeft = _mm256_i32gather_epi32(lower, col, 4);
        taps.BottomRight = _mm256_mask_i32gather_epi32(blend, lower, next,
                                                       _mm256_andnot_si256(_mm256_or_si256(right, bottom), all), 4);
    }
    return taps;
}

// BlendTaps of the chunk's taps: by the integer blend where the row's table allows it (the
// straight form only), else in float from the table's weights or, with no table, from weights
// worked here.
VORLANE_AVX2 inline __m256i BlendChunk(const Scale& s, const RowPlace& p, const RowWeights* table, int x,
                                       const ChunkTaps& taps, __m256& unsure)
{
    if (table && table->Fixed14 && !s.Blend.Premultiplied) {
        const __m256i* pairs = reinterpret_cast<const __m256i*>(&table->Pairs[size_t(x) * 8]);
        if (p.V == 0.0f)
            return Avx2::BlendFixed14<false>(taps.TopLeft, taps.TopRight, taps.BottomLeft, taps.BottomRight, pairs);
        return Avx2::BlendFixed14<true>(taps.TopLeft, taps.TopRight, taps.BottomLeft, taps.BottomRight, pairs);
    }
    __m256 w[4];
    if (table) {
        const size_t padded = s.Col.size();
        for (int i = 0; i < 4; ++i)
            w[i] = _mm256_loadu_ps(&table->W[i * padded + x]);
    } else {
        const __m256d v = _mm256_set1_pd(p.V);
        const __m256 fineV = Avx2::FineFraction(_mm256_set1_ps(p.V));
        const __m256 uf = _mm256_loadu_ps(&s.U[x]);
        const __m256d u0 = _mm256_cvtps_pd(_mm256_castps256_ps128(uf));
        const __m256d u1 = _mm256_cvtps_pd(_mm256_extractf128_ps(uf, 1));
        Avx2::Weights(u0, u1, v, v, _mm256_and_ps(Avx2::FineFraction(uf), fineV), w, unsure);
    }
    if (s.Blend.Premultiplied)
        return Avx2::BlendPremultiplied<true>(taps.TopLeft, taps.TopRight, taps.BottomLeft, taps.BottomRight, w,
                                              unsure);
    return Avx2::Blend<true>(taps.TopLeft, taps.TopRight, taps.BottomLeft, taps.BottomRight, w, unsure);
}

// On a row that falls on a source row, columns that fall on source columns take the
// top-left tap unchanged: its weight is exactly 1 and the others exactly 0, in either blend.
VORLANE_AVX2 void CopyTopLeftTaps(const Scale& s, RowView<const PixelWord> upper, RowView<PixelWord> dest)
{
    const int* words = reinterpret_cast<const int*>(upper.Span(0, s.RW));
    for (int x = 0; x < s.DW; x += 8) {
        const __m256i col = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&s.Col[x]));
        Avx2::StoreChunk(dest, x, std::min(8, s.DW - x), _mm256_i32gather_epi32(words, col, 4), 0,
                         [](int) { return PixelWord(0); });
    }
}

VORLANE_AVX2 void ScaleRow(const Scale& s, const RowPlace& p, const RowWeights* table, RowView<PixelWord> dest)
{
    RowSource r{s.Picture->Row(p.Row), s.Picture->Row(p.Row), false, false};
    if (p.V == 0.0f && s.AllUZero) {
        CopyTopLeftTaps(s, r.Upper, dest);
        return;
    }
    r.Bottom = !TapsInsideScaled(0, p.Row, s.RW, s.RH).BottomLeft;
    if (!r.Bottom)
        r.Lower = s.Picture->Row(p.Row + 1);
    // On a row with v = 0 the lower taps weigh exactly 0: whatever they hold adds 0.
    r.ReadLower = !r.Bottom && p.V != 0.0f;
    for (int x = 0; x < s.DW; x += 8) {
        const ChunkTaps taps = FetchTaps(s, r, x);
        __m256 unsure = _mm256_setzero_ps();
        const __m256i pixels = BlendChunk(s, p, table, x, taps, unsure);
        // The scalar form settles a premultiplied quotient's true ties, common at simple ratios.
        Avx2::StoreChunk(dest, x, std::min(8, s.DW - x), pixels, _mm256_movemask_ps(unsure), [&](int column) {
            return s.Blend.Premultiplied ? ScalarPixel(s, p, column) : ExtendedPixel(s, p, column);
        });
    }
}

} // namespace

void ScaleRowAvx2(const Scale& s, const RowPlace& p, const RowWeights* table, RowView<PixelWord> dest)
{
    ScaleRow(s, p, table, dest);
}

} // namespace Vorlane::Detail

#endif
