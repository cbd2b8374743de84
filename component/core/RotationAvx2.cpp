#include "RotationRows.h"

#if defined(__x86_64__)

#include "FastBlendAvx2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vorlane::Detail {

namespace {

// Two passes over a piece of a row (at most kPieceColumns): the first works out every
// chunk's taps and weights, the second gathers and blends. Kept apart, the gathers of
// neighbouring chunks overlap instead of each waiting behind a long chain of arithmetic.
constexpr int kPieceColumns = 128;

struct ChunkPlan {
    __m256i Index;
    __m256i In; // the lanes of Inside, as a mask
    __m256 Weights[4];
    __m256i Masks[4]; // which lanes read each tap from the source; set only with Edges
    int Inside;       // lanes with a point inside
    int Edges;        // lanes inside with a tap outside the picture
    int Redo;         // lanes the shortcuts could not settle
};

// One output row's values, in every lane.
struct RowLanes {
    __m256d RowSine, RowCosine, HalfW, HalfH, SlackX, SlackY;
    __m256 Width, Height;
    __m256i LastCol, LastRow;
    // The gathers index the picture from its top row: word col + row * RowStep().
    const int* Source;
    __m256i RowStep;
    ptrdiff_t Step; // RowStep() as a count of words
    __m256i Blend;
    bool Premultiplied;
};

VORLANE_AVX2 inline RowLanes LanesOf(const Turn& t, const RowTerms& r)
{
    RowLanes l;
    l.RowSine = _mm256_set1_pd(r.RowSine);
    l.RowCosine = _mm256_set1_pd(r.RowCosine);
    l.HalfW = _mm256_set1_pd(t.HalfW);
    l.HalfH = _mm256_set1_pd(t.HalfH);
    l.SlackX = _mm256_set1_pd(r.SlackX);
    l.SlackY = _mm256_set1_pd(r.SlackY);
    l.Width = _mm256_set1_ps(static_cast<float>(t.W));
    l.Height = _mm256_set1_ps(static_cast<float>(t.H));
    l.LastCol = _mm256_set1_epi32(t.W - 1);
    l.LastRow = _mm256_set1_epi32(t.H - 1);
    l.Source = reinterpret_cast<const int*>(t.Picture->RowWords(0));
    l.RowStep = _mm256_set1_epi32(static_cast<int>(t.Picture->RowStep()));
    l.Step = static_cast<ptrdiff_t>(t.Picture->RowStep());
    l.Blend = _mm256_set1_epi32(static_cast<int>(t.Blend.Pixel));
    l.Premultiplied = t.Blend.Premultiplied;
    return l;
}

// Columns whose points can fall inside the picture, from the row's two lines worked
// in double and widened by two columns, far more than any rounding moves a point.
VORLANE_AVX2 inline void ColumnsNearPicture(const Turn& t, const RowTerms& r, int& begin, int& end)
{
    double spanBegin = 0, spanEnd = t.BoxWidth;
    auto narrowTo = [&](double slope, double offset, double limit) {
        // -1 < slope * x + offset < limit
        if (slope == 0) {
            if (!(offset > -1 && offset < limit))
                spanEnd = spanBegin;
            return;
        }
        double a = (-1 - offset) / slope, b = (limit - offset) / slope;
        if (a > b)
            std::swap(a, b);
        spanBegin = std::max(spanBegin, a - 2);
        spanEnd = std::min(spanEnd, b + 2);
    };
    narrowTo(t.Cosine, (r.RowSine + t.HalfW) - double(t.HalfBoxWidth) * t.Cosine, t.W);
    narrowTo(t.Sine, (t.HalfH - r.RowCosine) - double(t.HalfBoxWidth) * t.Sine, t.H);
    if (!(spanEnd > spanBegin)) {
        begin = t.BoxWidth;
        end = 0;
        return;
    }
    begin = static_cast<int>(std::max(0.0, spanBegin));
    end = static_cast<int>(std::min<double>(t.BoxWidth, std::ceil(spanEnd)));
}

// The points of the eight columns from x, their taps (which lanes read the picture, and
// where) and their weights.
template <bool ExactSums> VORLANE_AVX2 inline void PlanChunk(const Turn& t, const RowLanes& l, int x, ChunkPlan& plan)
{
    const __m256 minusOne = _mm256_set1_ps(-1.0f);
    const __m256 zero = _mm256_setzero_ps();
    __m256 unsureCoord = _mm256_setzero_ps();
    const __m256d tx0 = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(&t.ColumnCosine[x]), l.RowSine), l.HalfW);
    const __m256d tx1 = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(&t.ColumnCosine[x + 4]), l.RowSine), l.HalfW);
    const __m256d ty0 = _mm256_add_pd(_mm256_sub_pd(_mm256_loadu_pd(&t.ColumnSine[x]), l.RowCosine), l.HalfH);
    const __m256d ty1 = _mm256_add_pd(_mm256_sub_pd(_mm256_loadu_pd(&t.ColumnSine[x + 4]), l.RowCosine), l.HalfH);
    const __m256 sx
        = ExactSums ? Avx2::Narrow(tx0, tx1) : Avx2::NarrowMarkingNearBoundary(tx0, tx1, l.SlackX, unsureCoord);
    const __m256 sy
        = ExactSums ? Avx2::Narrow(ty0, ty1) : Avx2::NarrowMarkingNearBoundary(ty0, ty1, l.SlackY, unsureCoord);
    __m256 inside
        = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(sx, minusOne, _CMP_GT_OQ), _mm256_cmp_ps(sy, minusOne, _CMP_GT_OQ)),
                        _mm256_and_ps(_mm256_cmp_ps(sx, l.Width, _CMP_LT_OQ), _mm256_cmp_ps(sy, l.Height, _CMP_LT_OQ)));
    inside = _mm256_andnot_ps(unsureCoord, inside);
    plan.Inside = _mm256_movemask_ps(inside);
    plan.Redo = _mm256_movemask_ps(unsureCoord);
    if (plan.Inside == 0)
        return;

    // The masks are TapsInsidePicture lane by lane: left (top) where the point is
    // negative, so col (row) is -1; right (bottom) at the last column (row).
    const __m256i left = _mm256_castps_si256(_mm256_cmp_ps(sx, zero, _CMP_LT_OQ));
    const __m256i top = _mm256_castps_si256(_mm256_cmp_ps(sy, zero, _CMP_LT_OQ));
    // Truncation, then -1 for every negative point (those in (-1, 0) truncate to 0).
    const __m256i col = _mm256_add_epi32(_mm256_cvttps_epi32(sx), left);
    const __m256i row = _mm256_add_epi32(_mm256_cvttps_epi32(sy), top);
    const __m256i right = _mm256_cmpeq_epi32(col, l.LastCol);
    const __m256i bottom = _mm256_cmpeq_epi32(row, l.LastRow);
    const __m256i in = _mm256_castps_si256(inside);
    plan.Index = _mm256_add_epi32(_mm256_mullo_epi32(row, l.RowStep), col);
    plan.In = in;
    const __m256i edge = _mm256_or_si256(_mm256_or_si256(left, top), _mm256_or_si256(right, bottom));
    plan.Edges = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(edge, in)));
    if (plan.Edges != 0) {
        plan.Masks[0] = _mm256_andnot_si256(_mm256_or_si256(left, top), in);
        plan.Masks[1] = _mm256_andnot_si256(_mm256_or_si256(right, top), in);
        plan.Masks[2] = _mm256_andnot_si256(_mm256_or_si256(left, bottom), in);
        plan.Masks[3] = _mm256_andnot_si256(_mm256_or_si256(right, bottom), in);
    }

    const __m256 u = _mm256_sub_ps(sx, _mm256_cvtepi32_ps(col));
    const __m256 v = _mm256_sub_ps(sy, _mm256_cvtepi32_ps(row));
    // A point at least 1/2 on both axes is a whole multiple of 2^-24 there, and so are
    // its fractions (exact float differences below 1): the common case needs no test.
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 far = _mm256_and_ps(_mm256_cmp_ps(sx, half, _CMP_GE_OQ), _mm256_cmp_ps(sy, half, _CMP_GE_OQ));
    if ((_mm256_movemask_ps(far) & plan.Inside) == plan.Inside) {
        Avx2::WeightsOfWholeFractions(u, v, plan.Weights);
        return;
    }
    __m256 unsure = _mm256_setzero_ps();
    Avx2::WeightsOfFractions(u, v, inside, plan.Weights, unsure);
    plan.Redo |= _mm256_movemask_ps(unsure) & plan.Inside;
}

struct ChunkTaps {
    __m256i TopLeft, TopRight, BottomLeft, BottomRight;
};

// The words at base + first and base + second, each with the one after it.
VORLANE_AVX2 inline __m128i Pairs(const int* base, int64_t first, int64_t second)
{
    long long v, w;
    std::memcpy(&v, base + int32_t(first), sizeof v);
    std::memcpy(&w, base + int32_t(second), sizeof w);
    return _mm_insert_epi64(_mm_cvtsi64_si128(v), w, 1);
}

// The even words (Odd 0) or the odd ones of each 128-bit half of x, then those of y.
template <int Odd> VORLANE_AVX2 inline __m256i WordsInHalves(__m256i x, __m256i y)
{
    constexpr int order = Odd ? _MM_SHUFFLE(3, 1, 3, 1) : _MM_SHUFFLE(2, 0, 2, 0);
    return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(x), _mm256_castsi256_ps(y), order));
}

// No lane at an edge: each lane's left and right taps are neighbours in memory, so
// eight-byte loads fetch both, the lower pair from the same offset one row on. Lanes
// outside read the first two words of the top row, in the picture (such a lane exists
// only when W and H are at least 2), and are cleared later.
VORLANE_AVX2 inline ChunkTaps LoadNeighbourPairs(const RowLanes& l, __m256i index, __m256i every)
{
    // Two offsets to a 64-bit extract: the low one is its low half, the high one its
    // upper half shifted down (both signed, as rows run downward in memory).
    const __m256i offsets = _mm256_and_si256(index, every);
    const __m128i low = _mm256_castsi256_si128(offsets), high = _mm256_extracti128_si256(offsets, 1);
    const int64_t o01 = _mm_cvtsi128_si64(low), o23 = _mm_extract_epi64(low, 1);
    const int64_t o45 = _mm_cvtsi128_si64(high), o67 = _mm_extract_epi64(high, 1);
    const int* upper = l.Source;
    const int* lower = l.Source + l.Step;
    // a holds pixels 0, 1 | 4, 5 and b pixels 2, 3 | 6, 7, so that the in-half shuffles
    // leave the eight taps in order.
    const __m256i a = _mm256_inserti128_si256(_mm256_castsi128_si256(Pairs(upper, o01, o01 >> 32)),
                                              Pairs(upper, o45, o45 >> 32), 1);
    const __m256i b = _mm256_inserti128_si256(_mm256_castsi128_si256(Pairs(upper, o23, o23 >> 32)),
                                              Pairs(upper, o67, o67 >> 32), 1);
    const __m256i c = _mm256_inserti128_si256(_mm256_castsi128_si256(Pairs(lower, o01, o01 >> 32)),
                                              Pairs(lower, o45, o45 >> 32), 1);
    const __m256i d = _mm256_inserti128_si256(_mm256_castsi128_si256(Pairs(lower, o23, o23 >> 32)),
                                              Pairs(lower, o67, o67 >> 32), 1);
    // Even words are the left taps, odd ones the right.
    return {WordsInHalves<0>(a, b), WordsInHalves<1>(a, b), WordsInHalves<0>(c, d), WordsInHalves<1>(c, d)};
}

// The taps of a planned chunk; a masked-out tap is the blend pixel.
VORLANE_AVX2 inline ChunkTaps FetchTaps(const RowLanes& l, const ChunkPlan& plan)
{
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i index = plan.Index;
    if (plan.Edges == 0)
        return LoadNeighbourPairs(l, index, plan.In);
    const __m256i below = _mm256_add_epi32(index, l.RowStep);
    return {_mm256_mask_i32gather_epi32(l.Blend, l.Source, index, plan.Masks[0], 4),
            _mm256_mask_i32gather_epi32(l.Blend, l.Source, _mm256_add_epi32(index, one), plan.Masks[1], 4),
            _mm256_mask_i32gather_epi32(l.Blend, l.Source, below, plan.Masks[2], 4),
            _mm256_mask_i32gather_epi32(l.Blend, l.Source, _mm256_add_epi32(below, one), plan.Masks[3], 4)};
}

// The premultiplied blend of a chunk's taps, kept out of line so that the straight form's
// loop is compiled as it is without it.
__attribute__((noinline)) VORLANE_AVX2 __m256i BlendPremultipliedTaps(const ChunkTaps& taps, const __m256 w[4],
                                                                      __m256& unsure)
{
    return Avx2::BlendPremultiplied<false>(taps.TopLeft, taps.TopRight, taps.BottomLeft, taps.BottomRight, w, unsure);
}

// The chunk's pixels, 0 where the point lies outside; lanes the blend cannot settle are
// added to redo.
VORLANE_AVX2 inline __m256i BlendChunk(const RowLanes& l, const ChunkPlan& plan, int& redo)
{
    if (plan.Inside == 0)
        return _mm256_setzero_si256();
    const ChunkTaps taps = FetchTaps(l, plan);
    __m256 unsure = _mm256_setzero_ps();
    const __m256i pixels = l.Premultiplied
        ? BlendPremultipliedTaps(taps, plan.Weights, unsure)
        : Avx2::Blend<false>(taps.TopLeft, taps.TopRight, taps.BottomLeft, taps.BottomRight, plan.Weights, unsure);
    redo |= _mm256_movemask_ps(unsure) & plan.Inside;
    // Every lane inside has a tap in the picture (a point is never both left and right
    // of it, nor above and below), so the lanes that blend are those inside.
    return _mm256_and_si256(pixels, plan.In);
}

template <bool ExactSums>
VORLANE_AVX2 void RotateRow(const Turn& t, const RowSetup& row, int xBegin, int xEnd, RowView<PixelWord> dest)
{
    const int y = row.Y;
    const RowLanes l = LanesOf(t, row.Terms);
    ChunkPlan plans[kPieceColumns / 8];
    for (int piece = xBegin; piece < xEnd; piece += kPieceColumns) {
        const int pieceEnd = std::min(xEnd, piece + kPieceColumns);
        int planned = 0;
        for (int x = piece; x < pieceEnd; x += 8, ++planned) {
            ChunkPlan& plan = plans[planned];
            if (x + 8 <= row.NearBegin || x >= row.NearEnd) {
                plan.Inside = 0;
                plan.Redo = 0;
                continue;
            }
            PlanChunk<ExactSums>(t, l, x, plan);
        }
        planned = 0;
        for (int x = piece; x < pieceEnd; x += 8, ++planned) {
            const ChunkPlan& plan = plans[planned];
            int redo = plan.Redo;
            const __m256i pixels = BlendChunk(l, plan, redo);
            Avx2::StoreChunk(dest, x, std::min(8, pieceEnd - x), pixels, redo,
                             [&](int column) { return ExtendedPixel(t, column, y); });
        }
    }
}

} // namespace

RowSetup SetUpRowAvx2(const Turn& t, int y)
{
    RowSetup row;
    row.Y = y;
    row.Terms = TermsOf(t, y);
    ColumnsNearPicture(t, row.Terms, row.NearBegin, row.NearEnd);
    return row;
}

void RotateRowAvx2(const Turn& t, const RowSetup& row, int xBegin, int xEnd, RowView<PixelWord> dest)
{
    if (t.ExactSums)
        RotateRow<true>(t, row, xBegin, xEnd, dest);
    else
        RotateRow<false>(t, row, xBegin, xEnd, dest);
}

} // namespace Vorlane::Detail

#endif
