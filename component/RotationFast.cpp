#include "RotationFast.h"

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

// What every row needs. The products of the column offsets with the sine and cosine
// are exact in double (17 by 24 bits), so they are made once per column.
struct Turn {
    const PixelBuffer* Picture;
    int W;
    int H;
    int BoxWidth;
    float Sine; // s and c, held in float
    float Cosine;
    float HalfW;
    float HalfH;
    float HalfBoxWidth;
    float HalfBoxHeight;
    PixelWord Blend;
    std::vector<double> ColumnCosine; // (x - hRW) * c, padded to a multiple of 8 columns
    std::vector<double> ColumnSine;   // (x - hRW) * s
    double MaxColumnCosine = 0;
    double MaxColumnSine = 0;
    // Whether every coordinate sum is exact in double (and so in extended): then its
    // float is one rounding in both forms, with no slack test.
    bool ExactSums = false;
};

// The smallest step a float's multiples can take: its last significant bit.
double LastBit(float f)
{
    int exponent = 0;
    std::frexp(f, &exponent);
    return std::ldexp(1.0, exponent - 24);
}

inline FourTaps TapsAt(const Turn& t, int col, int row)
{
    return TapsAt(*t.Picture, col, row, TapsInsidePicture(col, row, t.W, t.H), t.Blend);
}

// The straightforward pixel, for the rare values the shortcuts cannot settle.
PixelWord ExtendedPixel(const Turn& t, int x, int y)
{
    const long double dy = static_cast<long double>(t.HalfBoxHeight) - y;
    const long double dx = static_cast<long double>(x) - t.HalfBoxWidth;
    const float sx = static_cast<float>((dx * t.Cosine + dy * t.Sine) + t.HalfW);
    const float sy = static_cast<float>((dx * t.Sine - dy * t.Cosine) + t.HalfH);
    if (!(sx > -1.0f && sy > -1.0f && sx < t.W && sy < t.H))
        return 0;
    const int col = FloorIndex(sx);
    const int row = FloorIndex(sy);
    const float u = static_cast<float>(static_cast<long double>(sx) - col);
    const float v = static_cast<float>(static_cast<long double>(sy) - row);
    return BlendFour(TapsAt(t, col, row), WeightsOf(u, v));
}

struct RowTerms {
    double RowSine, RowCosine; // (hRH - y) * s and * c, exact
    double SlackX, SlackY; // how far the double sums may stray from the extended ones
};

RowTerms TermsOf(const Turn& t, int y)
{
    const double dy = static_cast<double>(t.HalfBoxHeight) - y; // exact: a half-integer
    RowTerms r;
    r.RowSine = dy * t.Sine;
    r.RowCosine = dy * t.Cosine;
    r.SlackX = kSumSlack * ((t.MaxColumnCosine + std::fabs(r.RowSine)) + t.HalfW);
    r.SlackY = kSumSlack * ((t.MaxColumnSine + std::fabs(r.RowCosine)) + t.HalfH);
    return r;
}

// The source rectangle (rows counted from the top) around what output tile
// [x0, x1) x [y0, y1) reads; empty when the tile lies outside the picture.
struct Footprint {
    int ColBegin = 0, ColEnd = 0, RowBegin = 0, RowEnd = 0;
};

Footprint FootprintOf(const Turn& t, int x0, int y0, int x1, int y1)
{
    Footprint f;
    if (x0 >= x1 || y0 >= y1)
        return f;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const int x : {x0, x1}) {
        for (const int y : {y0, y1}) {
            const double dx = x - static_cast<double>(t.HalfBoxWidth), dy = static_cast<double>(t.HalfBoxHeight) - y;
            const double sx = (dx * t.Cosine + dy * t.Sine) + t.HalfW, sy = (dx * t.Sine - dy * t.Cosine) + t.HalfH;
            minX = std::min(minX, sx), maxX = std::max(maxX, sx);
            minY = std::min(minY, sy), maxY = std::max(maxY, sy);
        }
    }
    f.ColBegin = static_cast<int>(std::clamp(minX - 1, 0.0, double(t.W)));
    f.ColEnd = static_cast<int>(std::clamp(maxX + 2, 0.0, double(t.W)));
    f.RowBegin = static_cast<int>(std::clamp(minY - 1, 0.0, double(t.H)));
    f.RowEnd = static_cast<int>(std::clamp(maxY + 2, 0.0, double(t.H)));
    if (f.ColBegin >= f.ColEnd || f.RowBegin >= f.RowEnd)
        f = Footprint();
    return f;
}

// sx - col is exact in float for sx >= 0; for -1 < sx < 0 the float sum sx + 1 is the
// same single rounding the extended form makes, or both give 1 where the extended sum
// itself is inexact. So the fractions need no extended step.
void RotateRowScalar(const Turn& t, int y, int xBegin, int xEnd, RowView<PixelWord> dest)
{
    const RowTerms r = TermsOf(t, y);
    for (int x = xBegin; x < xEnd; ++x) {
        const double tx = (t.ColumnCosine[x] + r.RowSine) + t.HalfW;
        const double ty = (t.ColumnSine[x] - r.RowCosine) + t.HalfH;
        float sx = static_cast<float>(tx);
        float sy = static_cast<float>(ty);
        if (!t.ExactSums
            && (!NarrowUnlessNearBoundary(tx, r.SlackX, sx) || !NarrowUnlessNearBoundary(ty, r.SlackY, sy))) {
            dest[x] = ExtendedPixel(t, x, y);
            continue;
        }
        if (!(sx > -1.0f && sy > -1.0f && sx < t.W && sy < t.H)) {
            dest[x] = 0;
            continue;
        }
        const int col = FloorIndex(sx);
        const int row = FloorIndex(sy);
        const float u = sx - static_cast<float>(col);
        const float v = sy - static_cast<float>(row);
        dest[x] = BlendFourFast(TapsAt(t, col, row), u, v);
    }
}

#if defined(__x86_64__)

// Two passes over a piece of a row (at most kPieceColumns): the first works out every
// chunk's taps and weights, the second gathers and blends. Kept apart, the gathers of
// neighbouring chunks overlap instead of each waiting behind a long chain of arithmetic.
constexpr int kPieceColumns = 128;

struct ChunkPlan {
    __m256i Index;
    __m256i Masks[4]; // which lanes read each tap from the source
    __m256 Weights[4];
    int Inside;       // lanes with a point inside
    int Redo;         // lanes the shortcuts could not settle
};

template <bool ExactSums>
VORLANE_AVX2 void RotateRowAvx2(const Turn& t, int y, int xBegin, int xEnd, RowView<PixelWord> dest)
{
    const RowTerms r = TermsOf(t, y);
    const __m256d rowSine = _mm256_set1_pd(r.RowSine);
    const __m256d rowCosine = _mm256_set1_pd(r.RowCosine);
    const __m256d halfW = _mm256_set1_pd(t.HalfW);
    const __m256d halfH = _mm256_set1_pd(t.HalfH);
    const __m256d slackX = _mm256_set1_pd(r.SlackX);
    const __m256d slackY = _mm256_set1_pd(r.SlackY);
    const __m256 minusOne = _mm256_set1_ps(-1.0f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 width = _mm256_set1_ps(static_cast<float>(t.W));
    const __m256 height = _mm256_set1_ps(static_cast<float>(t.H));
    const __m256i lastCol = _mm256_set1_epi32(t.W - 1);
    const __m256i lastRow = _mm256_set1_epi32(t.H - 1);
    // The gathers index the picture from its top row: word col + row * RowStep().
    const __m256i rowStep = _mm256_set1_epi32(static_cast<int>(t.Picture->RowStep()));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i blend = _mm256_set1_epi32(static_cast<int>(t.Blend));
    const int* source = reinterpret_cast<const int*>(t.Picture->RowWords(0));

    // Columns whose points can fall inside the picture, from the row's two lines worked
    // in double and widened by two columns, far more than any rounding moves a point.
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
    const int firstIn = spanEnd > spanBegin ? static_cast<int>(std::max(0.0, spanBegin)) : t.BoxWidth;
    const int endIn = spanEnd > spanBegin ? static_cast<int>(std::min<double>(t.BoxWidth, std::ceil(spanEnd))) : 0;

    ChunkPlan plans[kPieceColumns / 8];
    for (int piece = xBegin; piece < xEnd; piece += kPieceColumns) {
        const int pieceEnd = std::min(xEnd, piece + kPieceColumns);
        int planned = 0;
        for (int x = piece; x < pieceEnd; x += 8, ++planned) {
            ChunkPlan& plan = plans[planned];
            if (x + 8 <= firstIn || x >= endIn) {
                plan.Inside = 0;
                plan.Redo = 0;
                continue;
            }
            __m256 unsureCoord = _mm256_setzero_ps();
            const __m256d tx0 = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(&t.ColumnCosine[x]), rowSine), halfW);
            const __m256d tx1 = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(&t.ColumnCosine[x + 4]), rowSine), halfW);
            const __m256d ty0 = _mm256_add_pd(_mm256_sub_pd(_mm256_loadu_pd(&t.ColumnSine[x]), rowCosine), halfH);
            const __m256d ty1 = _mm256_add_pd(_mm256_sub_pd(_mm256_loadu_pd(&t.ColumnSine[x + 4]), rowCosine), halfH);
            const __m256 sx = ExactSums ? Avx2::Narrow(tx0, tx1) : Avx2::NarrowMarkingNearBoundary(tx0, tx1, slackX, unsureCoord);
            const __m256 sy = ExactSums ? Avx2::Narrow(ty0, ty1) : Avx2::NarrowMarkingNearBoundary(ty0, ty1, slackY, unsureCoord);
            __m256 inside = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(sx, minusOne, _CMP_GT_OQ),
                                                        _mm256_cmp_ps(sy, minusOne, _CMP_GT_OQ)),
                                          _mm256_and_ps(_mm256_cmp_ps(sx, width, _CMP_LT_OQ),
                                                        _mm256_cmp_ps(sy, height, _CMP_LT_OQ)));
            inside = _mm256_andnot_ps(unsureCoord, inside);
            plan.Inside = _mm256_movemask_ps(inside);
            plan.Redo = _mm256_movemask_ps(unsureCoord);
            if (plan.Inside == 0)
                continue;

            // The masks are TapsInsidePicture lane by lane: left (top) where the point is
            // negative, so col (row) is -1; right (bottom) at the last column (row).
            const __m256i left = _mm256_castps_si256(_mm256_cmp_ps(sx, zero, _CMP_LT_OQ));
            const __m256i top = _mm256_castps_si256(_mm256_cmp_ps(sy, zero, _CMP_LT_OQ));
            // Truncation, then -1 for every negative point (those in (-1, 0) truncate to 0).
            const __m256i col = _mm256_add_epi32(_mm256_cvttps_epi32(sx), left);
            const __m256i row = _mm256_add_epi32(_mm256_cvttps_epi32(sy), top);
            const __m256i right = _mm256_cmpeq_epi32(col, lastCol);
            const __m256i bottom = _mm256_cmpeq_epi32(row, lastRow);
            const __m256i in = _mm256_castps_si256(inside);
            plan.Index = _mm256_add_epi32(_mm256_mullo_epi32(row, rowStep), col);
            plan.Masks[0] = _mm256_andnot_si256(_mm256_or_si256(left, top), in);
            plan.Masks[1] = _mm256_andnot_si256(_mm256_or_si256(right, top), in);
            plan.Masks[2] = _mm256_andnot_si256(_mm256_or_si256(left, bottom), in);
            plan.Masks[3] = _mm256_andnot_si256(_mm256_or_si256(right, bottom), in);

            const __m256 u = _mm256_sub_ps(sx, _mm256_cvtepi32_ps(col));
            const __m256 v = _mm256_sub_ps(sy, _mm256_cvtepi32_ps(row));
            __m256 unsure = _mm256_setzero_ps();
            Avx2::WeightsOfFractions(u, v, inside, plan.Weights, unsure);
            plan.Redo |= _mm256_movemask_ps(unsure) & plan.Inside;
        }

        planned = 0;
        for (int x = piece; x < pieceEnd; x += 8, ++planned) {
            ChunkPlan& plan = plans[planned];
            const int count = std::min(8, pieceEnd - x);
            __m256i pixels = _mm256_setzero_si256();
            int redo = plan.Redo;
            if (plan.Inside != 0) {
                const __m256i index = plan.Index;
                const __m256i below = _mm256_add_epi32(index, rowStep);
                const __m256i every = _mm256_and_si256(_mm256_and_si256(plan.Masks[0], plan.Masks[1]),
                                                       _mm256_and_si256(plan.Masks[2], plan.Masks[3]));
                __m256i tl, tr, bl, br;
                if (_mm256_movemask_ps(_mm256_castsi256_ps(every)) == plan.Inside) {
                    // No lane at an edge: each lane's left and right taps are neighbours in
                    // memory, so eight-byte loads fetch both. Lanes outside read the first two
                    // words of the top row, in the picture (such a lane exists only when W and
                    // H are at least 2), and are cleared below.
                    alignas(32) int32_t upper[8], lower[8];
                    _mm256_store_si256(reinterpret_cast<__m256i*>(upper), _mm256_and_si256(index, every));
                    _mm256_store_si256(reinterpret_cast<__m256i*>(lower), _mm256_and_si256(below, every));
                    auto pair = [source](int32_t i) {
                        long long v;
                        std::memcpy(&v, source + i, sizeof v);
                        return v;
                    };
                    const __m256i p0 = _mm256_set_epi64x(pair(upper[3]), pair(upper[2]), pair(upper[1]), pair(upper[0]));
                    const __m256i p1 = _mm256_set_epi64x(pair(upper[7]), pair(upper[6]), pair(upper[5]), pair(upper[4]));
                    const __m256i q0 = _mm256_set_epi64x(pair(lower[3]), pair(lower[2]), pair(lower[1]), pair(lower[0]));
                    const __m256i q1 = _mm256_set_epi64x(pair(lower[7]), pair(lower[6]), pair(lower[5]), pair(lower[4]));
                    // Even words are the left taps, odd ones the right.
                    tl = Avx2::EvenWords(p0, p1);
                    tr = Avx2::OddWords(p0, p1);
                    bl = Avx2::EvenWords(q0, q1);
                    br = Avx2::OddWords(q0, q1);
                } else {
                    tl = _mm256_mask_i32gather_epi32(blend, source, index, plan.Masks[0], 4);
                    tr = _mm256_mask_i32gather_epi32(blend, source, _mm256_add_epi32(index, one), plan.Masks[1], 4);
                    bl = _mm256_mask_i32gather_epi32(blend, source, below, plan.Masks[2], 4);
                    br = _mm256_mask_i32gather_epi32(blend, source, _mm256_add_epi32(below, one), plan.Masks[3], 4);
                }
                __m256 unsure = _mm256_setzero_ps();
                pixels = Avx2::Blend<false>(tl, tr, bl, br, plan.Weights, unsure);
                const __m256i in = _mm256_or_si256(_mm256_or_si256(plan.Masks[0], plan.Masks[1]),
                                                   _mm256_or_si256(plan.Masks[2], plan.Masks[3]));
                pixels = _mm256_and_si256(pixels, in);
                redo |= _mm256_movemask_ps(unsure) & plan.Inside;
            }
            if (count == 8 && redo == 0) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest.Span(x, 8)), pixels);
                continue;
            }
            alignas(32) PixelWord lane[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(lane), pixels);
            for (int i = 0; i < count; ++i)
                if (redo & (1 << i))
                    lane[i] = ExtendedPixel(t, x + i, y);
            std::memcpy(dest.Span(x, count), lane, sizeof(PixelWord) * count);
        }
    }
}

#endif

} // namespace

void RotateInto(const PixelBuffer& source, double angleRadians, PixelBuffer& out, PixelWord blendPixel)
{
    Turn t;
    t.Picture = &source;
    t.W = source.Width();
    t.H = source.Height();
    t.BoxWidth = out.Width();
    const int rh = out.Height();
    const long double angle = angleRadians;
    t.Sine = static_cast<float>(std::sin(angle));
    t.Cosine = static_cast<float>(std::cos(angle));
    t.HalfW = t.W / 2.0f;
    t.HalfH = t.H / 2.0f;
    t.HalfBoxWidth = t.BoxWidth / 2.0f;
    t.HalfBoxHeight = rh / 2.0f;
    t.Blend = blendPixel;

    const int padded = (t.BoxWidth + 7) / 8 * 8;
    t.ColumnCosine.assign(padded, 0.0);
    t.ColumnSine.assign(padded, 0.0);
    for (int x = 0; x < t.BoxWidth; ++x) {
        const double dx = static_cast<double>(x) - t.HalfBoxWidth; // exact
        t.ColumnCosine[x] = dx * t.Cosine;
        t.ColumnSine[x] = dx * t.Sine;
        t.MaxColumnCosine = std::max(t.MaxColumnCosine, std::fabs(t.ColumnCosine[x]));
        t.MaxColumnSine = std::max(t.MaxColumnSine, std::fabs(t.ColumnSine[x]));
    }

    // Each column product is a whole multiple of half the last bit of c, each row
    // product of half that of s, the halves of 1/2; sums of such multiples below 2^53 of
    // the finest step are exact.
    {
        double step = 0.5;
        if (t.Cosine != 0.0f)
            step = std::min(step, LastBit(t.Cosine) / 2);
        if (t.Sine != 0.0f)
            step = std::min(step, LastBit(t.Sine) / 2);
        const double reach = std::max((t.MaxColumnCosine + t.HalfBoxHeight * std::fabs(double(t.Sine))) + t.HalfW,
                                      (t.MaxColumnSine + t.HalfBoxHeight * std::fabs(double(t.Cosine))) + t.HalfH);
        t.ExactSums = 2 * reach < std::ldexp(step, 53);
    }

    // Gathers index the source with 32-bit offsets; a larger source takes the scalar form.
    bool useAvx2 = false;
#if defined(__x86_64__)
    useAvx2 = KernelsUseAvx2() && source.WordCount() + source.Width() < (size_t(1) << 31);
#endif
    const int rw = t.BoxWidth;
    // Tiles of the output keep the source pixels they read close together: a whole
    // output row runs diagonally across the source and through too many pages.
    constexpr int kTileRows = 32;
    constexpr int kTileColumns = 128; // a multiple of 8
    ParallelFor((rh + kTileRows - 1) / kTileRows, 1, [&](int begin, int end) {
        for (int band = begin; band < end; ++band) {
            const int yEnd = std::min(rh, (band + 1) * kTileRows);
            for (int x0 = 0; x0 < rw; x0 += kTileColumns) {
                const int x1 = std::min(rw, x0 + kTileColumns);
                // The source pixels a tile reads lie on a slant the hardware does not
                // foresee; while one tile is worked, the next one's are fetched.
                const Footprint ahead = FootprintOf(t, x1, band * kTileRows, std::min(rw, x1 + kTileColumns), yEnd);
                const int rowsAhead = ahead.RowEnd - ahead.RowBegin;
                const int tileRows = yEnd - band * kTileRows;
                int prefetched = 0;
                for (int y = band * kTileRows; y < yEnd; ++y) {
                    const int upTo = rowsAhead * (y - band * kTileRows + 1) / tileRows;
                    for (; prefetched < upTo; ++prefetched) {
                        const char* line = reinterpret_cast<const char*>(source.Row(ahead.RowBegin + prefetched)
                                                                             .Span(ahead.ColBegin, ahead.ColEnd - ahead.ColBegin));
                        for (int c = 0; c < ahead.ColEnd - ahead.ColBegin; c += 16)
                            __builtin_prefetch(line + size_t(c) * 4);
                    }
                    const RowView<PixelWord> dest = out.Row(y);
#if defined(__x86_64__)
                    if (useAvx2) {
                        if (t.ExactSums)
                            RotateRowAvx2<true>(t, y, x0, x1, dest);
                        else
                            RotateRowAvx2<false>(t, y, x0, x1, dest);
                        continue;
                    }
#endif
                    RotateRowScalar(t, y, x0, x1, dest);
                }
            }
        }
    });
}

} // namespace Vorlane::Detail
