#include "TurnedRegion.h"

#include "BilinearTaps.h"
#include "CpuFeatures.h"
#include "FastBlend.h"
#include "Parallel.h"
#include "RotationRows.h"
#include "ScalingRows.h"

#include <algorithm>
#include <numeric>
#include <new>
#include <vector>

namespace Vorlane {

namespace {

bool Inside(BufferRect rect, int width, int height)
{
    return rect.Width > 0 && rect.Height > 0 && rect.X >= 0 && rect.Y >= 0 && rect.X + rect.Width <= width
        && rect.Y + rect.Height <= height;
}

// Where each box index sits in indices (or would be, kept in order).
int PlaceOf(const std::vector<int>& indices, int index)
{
    return int(std::lower_bound(indices.begin(), indices.end(), index) - indices.begin());
}

// Box row y at the columns listed is row y of the listed turn; the columns near the picture,
// worked on the whole box, become places in the list.
void TurnListedColumns(const Detail::Turn& whole, const Detail::Turn& listed, const std::vector<int>& columns,
                       bool useAvx2, int y, RowView<PixelWord> row)
{
#if defined(__x86_64__)
    if (useAvx2) {
        Detail::RowSetup setup = Detail::SetUpRowAvx2(whole, y);
        setup.NearBegin = PlaceOf(columns, setup.NearBegin);
        setup.NearEnd = PlaceOf(columns, setup.NearEnd);
        Detail::RotateRowAvx2(listed, setup, 0, int(columns.size()), row);
        return;
    }
#else
    (void)whole;
    (void)useAvx2;
#endif
    Detail::RotateRowScalar(listed, y, 0, int(columns.size()), row);
}

bool AvxFits(const PixelBuffer& source)
{
#if defined(__x86_64__)
    // Gathers index the source with 32-bit offsets; a larger source takes the scalar form.
    return KernelsUseAvx2() && source.WordCount() + source.Width() < (size_t(1) << 31);
#else
    (void)source;
    return false;
#endif
}

// The sorted box indices the scaler reads for display indices first .. last - 1: each one's
// own and the next, where that lies inside the box.
std::vector<int> IndicesRead(const std::vector<int>& of, int first, int last, int size)
{
    std::vector<int> read;
    for (int i = first; i < last; ++i)
        for (const int index : {of[i], of[i] + 1})
            if (index < size && (read.empty() || read.back() < index))
                read.push_back(index);
    return read;
}

} // namespace

PixelBuffer RotateRegion(const PixelBuffer& source, double angleRadians, uint16_t rotatedWidth, uint16_t rotatedHeight,
                         TapBlend blend, TurnCentres centres, BufferRect rect)
{
    if (source.IsEmpty() || !Inside(rect, rotatedWidth, rotatedHeight))
        return PixelBuffer::Empty();
    PixelBuffer out = PixelBuffer::Allocate(uint16_t(rect.Width), uint16_t(rect.Height), false);
    if (out.IsEmpty())
        return out;
    try {
        const Detail::Turn t
            = Detail::TurnOf(source, Detail::SineCosineOf(angleRadians), rotatedWidth, rotatedHeight, blend, centres);
        // The rectangle's columns, listed: each row is turned straight into the part.
        std::vector<int> cols(rect.Width);
        std::iota(cols.begin(), cols.end(), rect.X);
        const Detail::Turn listed = Detail::TurnOfColumns(t, cols);
        const bool useAvx2 = AvxFits(source);
        Detail::ParallelFor(rect.Height, std::max(1, 16384 / rect.Width), [&](int begin, int end) {
            for (int y = begin; y < end; ++y)
                TurnListedColumns(t, listed, cols, useAvx2, rect.Y + y, out.Row(y));
        });
    } catch (const std::bad_alloc&) {
        return PixelBuffer::Empty();
    }
    return out;
}

// The scaler reads, for display pixel (x, y), the box pixels (Col[x] + 0..1, Row[y] + 0..1) that
// its edge rule puts inside the box. Those alone are turned, gathered into a small buffer whose
// column i is box column cols[i] and row j box row rows[j] (consecutive box indices stay
// consecutive there), and the taps are read from it under the rule worked on the box's own size.
PixelBuffer TurnAndScaleRegion(const PixelBuffer& source, double angleRadians, uint16_t rotatedWidth,
                               uint16_t rotatedHeight, TapBlend blend, TurnCentres centres, uint16_t displayWidth,
                               uint16_t displayHeight, BufferRect rect)
{
    if (source.IsEmpty() || rotatedWidth == 0 || rotatedHeight == 0 || !Inside(rect, displayWidth, displayHeight))
        return PixelBuffer::Empty();
    PixelBuffer out = PixelBuffer::Allocate(uint16_t(rect.Width), uint16_t(rect.Height), false);
    if (out.IsEmpty())
        return out;
    try {
        const Detail::Scale s = Detail::ScaleOf(rotatedWidth, rotatedHeight, displayWidth, blend);
        const std::vector<Detail::RowPlace> places = Detail::RowPlacesOf(rotatedHeight, displayHeight);
        std::vector<int> rowOf(places.size());
        for (size_t y = 0; y < places.size(); ++y)
            rowOf[y] = places[y].Row;
        const std::vector<int> colOf(s.Col.begin(), s.Col.begin() + displayWidth);
        const std::vector<int> cols = IndicesRead(colOf, rect.X, rect.X + rect.Width, rotatedWidth);
        const std::vector<int> rows = IndicesRead(rowOf, rect.Y, rect.Y + rect.Height, rotatedHeight);

        // The turned pixels read, each worked as the whole turn works it: the listed columns
        // alone, packed eight a chunk (a shrunk picture reads pairs of columns far apart, which
        // runs of the box row would turn four times over).
        PixelBuffer gathered = PixelBuffer::Allocate(uint16_t(cols.size()), uint16_t(rows.size()), false);
        if (gathered.IsEmpty())
            return gathered;
        const Detail::Turn t
            = Detail::TurnOf(source, Detail::SineCosineOf(angleRadians), rotatedWidth, rotatedHeight, blend, centres);
        const Detail::Turn listed = Detail::TurnOfColumns(t, cols);
        const bool useAvx2 = AvxFits(source);
        Detail::ParallelFor(int(rows.size()), std::max(1, 16384 / int(cols.size())), [&](int begin, int end) {
            for (int j = begin; j < end; ++j)
                TurnListedColumns(t, listed, cols, useAvx2, rows[j], gathered.Row(j));
        });

        // Then scaled as the whole scale is, from the gathered pixels: the scaler's columns and
        // rows become places in them. Its edge rule on their own size is the rule on the box's,
        // since a column the scaler reads has its right neighbour gathered unless it is the
        // box's last (and so the last gathered), and likewise for rows.
        Detail::Scale g;
        g.Picture = &gathered;
        g.RW = int(cols.size());
        g.RH = int(rows.size());
        g.DW = rect.Width;
        g.Blend = blend;
        const size_t padded = size_t(rect.Width + 7) / 8 * 8;
        g.Col.assign(padded, 0);
        g.U.assign(padded, 0.0f);
        for (int x = 0; x < rect.Width; ++x) {
            g.Col[x] = PlaceOf(cols, colOf[rect.X + x]);
            g.U[x] = s.U[rect.X + x];
            g.AllUZero = g.AllUZero && g.U[x] == 0.0f;
        }
        std::vector<Detail::RowPlace> gatheredPlaces(rect.Height);
        for (int y = 0; y < rect.Height; ++y)
            gatheredPlaces[y] = {PlaceOf(rows, places[rect.Y + y].Row), places[rect.Y + y].V};
        Detail::ScaleRows(g, gatheredPlaces, out);
    } catch (const std::bad_alloc&) {
        return PixelBuffer::Empty();
    }
    return out;
}

} // namespace Vorlane
