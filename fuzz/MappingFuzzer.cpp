// Drives the custom-mapping resampler with a handler that answers anything a float can
// hold, and checks what must hold whatever it answers: every client pixel is asked for
// once in memory order, a point the resampler rejects stays transparent, a point on a
// picture pixel shows that pixel, and any other shown pixel lies between its taps.

#include "MappingInput.h"

#include "AllocationFailureHook.h"
#include "Mapping.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

using namespace Vorlane;
using namespace VorlaneFuzz;

namespace {

// Replays one fuzz input through MapBuffer and aborts when the result breaks a rule. The input
// supplies the picture, the client size and a list of answers. The handler lambda plays those
// answers back and records each completed call with the coordinates it returned. After the run,
// call i is matched with output word i, so the recorded list serves as the reference for both
// order and pixel values. Failed allocations, empty client sizes and throwing handlers are settled
// before that comparison.
struct HandlerThrew : std::runtime_error {
    HandlerThrew() : std::runtime_error("handler threw") {}
};

// Coordinates print as hexadecimal floats (%a), which show the exact value. The size checks pass
// widths and heights in place of AU and AV.
[[noreturn]] void Fail(const char* what, int au, int av, float ax, float ay)
{
    std::fprintf(stderr, "mapping fuzz: %s at AU %d, AV %d (AX %a, AY %a)\n", what, au, av, ax, ay);
    std::abort();
}

// Each channel of a shown pixel is a weighted mean of its taps, which are picture pixels
// of the 2 x 2 block at (col, row) or the blend pixel.
bool WithinTaps(PixelWord got, const PixelBuffer& source, float ax, float ay, PixelWord blend)
{
    // int() truncates toward zero, so -0.5 would become column 0; mapping negatives to -1 makes
    // the block columns -1 and 0. Callers must pass accepted points only, which keeps the
    // conversion in range.
    const int col = ax >= 0 ? int(ax) : -1;
    const int row = ay >= 0 ? int(ay) : -1;
    for (int shift = 0; shift < 32; shift += 8) {
        // The range starts at the blend channel, so blend counts as a possible tap even for a
        // block wholly inside the picture.
        int lo = (blend >> shift) & 0xFF, hi = lo;
        for (int r = row; r <= row + 1; ++r)
            for (int c = col; c <= col + 1; ++c)
                if (c >= 0 && r >= 0 && c < source.Width() && r < source.Height()) {
                    const int v = (PixelAt(source, c, r) >> shift) & 0xFF;
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
        const int g = (got >> shift) & 0xFF;
        if (g < lo || g > hi)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const MappingInput in = ReadMappingInput(data, size);
    PixelBuffer source = PixelBuffer::Allocate(in.SourceWidth, in.SourceHeight, false);
    if (source.IsEmpty())
        return 0;
    for (int row = 0; row < in.SourceHeight; ++row)
        for (int col = 0; col < in.SourceWidth; ++col)
            source.RowWords(row)[col] = in.Pixels[size_t(row) * in.SourceWidth + col];

    const int cw = in.ClientWidth, ch = in.ClientHeight;
    const int w = in.SourceWidth, h = in.SourceHeight;
    struct Call {
        int AU, AV;
        float AX, AY;
    };
    std::vector<Call> calls;

    auto handler = [&](uint16_t au, uint16_t av, float& ax, float& ay) {
        const MappingAnswer none;
        // calls.size() is the number of the current call, because the record is added last. With 3
        // answers, call 7 takes answer 1. An empty list falls back to Op 0, which keeps the
        // proposal.
        const MappingAnswer& a = in.Answers.empty() ? none : in.Answers[calls.size() % in.Answers.size()];
        switch (a.Op) {
        case 1:
            ax = a.X;
            ay = a.Y;
            break;
        case 2:
            ax = SpecialFloat(a.A, w, h);
            ay = SpecialFloat(a.B, w, h);
            break;
        case 3:
            ax += a.X;
            ay += a.Y;
            break;
        case 4:
            ax = float(au) + a.X;
            ay = float(av) + a.Y;
            break;
        case 5:
            ax = SpecialFloat(a.A, w, h);
            ay = a.Y;
            break;
        case 6:
            // Throwing here skips the push_back, so the throwing call is not recorded.
            if (a.A == 0xA5)
                throw HandlerThrew();
            break;
        default: break;
        }
        calls.push_back({au, av, ax, ay});
    };

    // The source is allocated before the hook is set, so a source of the same size as the client
    // is unaffected.
    if (in.FailAllocation)
        SetAllocationFailureHook([&](int width, int height) { return width == cw && height == ch; });
    PixelBuffer out;
    bool threw = false;
    try {
        out = MapBuffer(source, uint16_t(cw), uint16_t(ch), in.Blend, handler);
    } catch (const HandlerThrew&) {
        threw = true;
    }
    // Cleared on the throwing path too: the lambda refers to locals that end with this function.
    SetAllocationFailureHook({});

    if (in.FailAllocation || cw == 0 || ch == 0) {
        if (!out.IsEmpty() || !calls.empty())
            Fail("a buffer that could not be had still gave pixels or handler calls", cw, ch, 0, 0);
        return 0;
    }
    if (threw) {
        if (!out.IsEmpty())
            Fail("a throwing handler still gave a buffer", 0, 0, 0, 0);
        return 0;
    }
    // Must precede the loop, which indexes the output words by call number.
    if (out.Width() != cw || out.Height() != ch || calls.size() != size_t(cw) * ch)
        Fail("wrong result size or number of calls", out.Width(), out.Height(), 0, 0);

    for (size_t i = 0; i < calls.size(); ++i) {
        const Call& c = calls[i];
        // Memory order starts at the bottom row: with cw 5 and ch 4, call 7 is AU 2, AV 2.
        const int au = int(i % cw), av = ch - 1 - int(i / cw);
        if (c.AU != au || c.AV != av)
            Fail("calls out of memory order", c.AU, c.AV, c.AX, c.AY);
        const PixelWord got = out.Words()[i];
        // NaN fails each comparison and so counts as rejected. The limits are exclusive: at width
        // 4, 3.999 is accepted and 4.0 is not.
        const bool accepted = c.AX > -1.0f && c.AY > -1.0f && c.AX < w && c.AY < h;
        if (!accepted) {
            if (got != 0)
                Fail("a rejected point left a visible pixel", au, av, c.AX, c.AY);
            continue;
        }
        if (c.AX >= 0 && c.AY >= 0 && c.AX == std::floor(c.AX) && c.AY == std::floor(c.AY)) {
            if (got != PixelAt(source, int(c.AX), int(c.AY)))
                Fail("a point on a picture pixel does not show that pixel", au, av, c.AX, c.AY);
            continue;
        }
        if (!WithinTaps(got, source, c.AX, c.AY, in.Blend))
            Fail("a pixel outside the range of its taps", au, av, c.AX, c.AY);
    }
    return 0;
}
