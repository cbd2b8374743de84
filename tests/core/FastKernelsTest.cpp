// The public kernels run fast forms (double and float shortcuts, AVX2, threads); each
// must give exactly the bits of the straightforward form kept in ReferenceKernels.

#include "AlphaRecovery.h"
#include "Compositing.h"
#include "CpuFeatures.h"
#include "FastBlend.h"
#include "Geometry.h"
#include "Parallel.h"
#include "QuarterTurns.h"
#include "ReferenceKernels.h"
#include "Rotation.h"
#include "RotationRows.h"
#include "Scaling.h"
#include "TestPictures.h"
#include "TurnedRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace Vorlane;
using VorlaneTest::RandomPicture;

namespace {

// Every way the fast forms can run: with and without AVX2, on one thread and on several.
struct Mode {
    bool Avx2;
    int Threads;
};
// Each on/off state of AVX2 runs once on one thread and once on several, so a mismatch that shows
// in only some modes tells whether the vector code or the split into threads is at fault. The
// loops below build the expected result first and then hold all four modes to it.
constexpr Mode kModes[] = {{true, 1}, {true, 5}, {false, 1}, {false, 3}};

constexpr TurnCentres kCentres[] = {TurnCentres::HalfSizes, TurnCentres::PixelCentres};

const char* NameOf(TurnCentres centres)
{
    return centres == TurnCentres::HalfSizes ? "half sizes" : "pixel centres";
}

// Both blends: the straight one with the given blend pixel, and the premultiplied one.
std::array<TapBlend, 2> BothBlends(PixelWord blendPixel)
{
    // The order counts: tests that index the pair rather than iterate over it use 0 for the
    // straight blend and 1 for the premultiplied one. The given blend pixel goes into the first
    // only.
    return {TapBlend(blendPixel), PremultipliedTapBlend()};
}

const char* NameOf(const TapBlend& blend)
{
    return blend.Premultiplied ? "premultiplied" : "straight";
}

// Sets two settings that are shared by the whole process and puts them back when the scope ends.
// An ASSERT that fails returns from the test at once, and the destructor still runs then, so a
// failing mode does not leak into the tests that follow. It restores fixed values, not the ones it
// found, so scopes must not be nested.
class ModeScope
{
public:
    explicit ModeScope(Mode m)
    {
        SetKernelAvx2Allowed(m.Avx2);
        SetKernelThreadCount(m.Threads);
    }
    ~ModeScope()
    {
        SetKernelAvx2Allowed(true);
        // Zero is not a thread count to run with: it gives up the forced number, and the last test
        // here checks that KernelThreadCount is still at least 1 after it.
        SetKernelThreadCount(0);
    }
};

// The index of the first word where two buffers differ, or -1 when they are the same.
long long FirstDifference(const PixelBuffer& a, const PixelBuffer& b)
{
    // Sizes are compared before any word, since the loop indexes both buffers by the word count of
    // a. A mismatch gives -2, which also fails the callers' comparison with -1 and which Where
    // turns into words.
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return -2;
    for (size_t i = 0; i < a.WordCount(); ++i)
        if (a.Words()[i] != b.Words()[i])
            return static_cast<long long>(i);
    return -1;
}

// Meant for a difference that exists: given -1 it would index before the first word. The callers
// keep to that by streaming it into an ASSERT, whose message is evaluated only on failure. Rows
// are counted from the first word in memory: in a buffer 10 wide, word 23 is column 3 of memory
// row 2. The fast result goes first.
std::string Where(const PixelBuffer& a, const PixelBuffer& b, long long i)
{
    if (i == -2)
        return "sizes differ";
    std::ostringstream s;
    s << "word " << i << " (col " << i % a.Width() << ", memory row " << i / a.Width() << "): fast " << std::hex
      << a.Words()[i] << " reference " << b.Words()[i];
    return s.str();
}

// A picture whose neighbours often share channels, so blends land on exact halves and
// ties that only the extended form can settle turn up, mixed with random words.
PixelBuffer TieProneOrRandom(int w, int h, uint32_t seed)
{
    PixelBuffer b = RandomPicture(w, h, seed);
    // Only seeds divisible by 3 give the tie-prone picture, so how a caller forms its seed decides
    // which of its cases get one. Each byte becomes 0, f, 127 or 127 + f with f = 1 + seed % 7.
    // Seed 3 has f = 4, so its bytes are 0, 4, 127 or 131. The largest possible byte is 134, so no
    // byte carries into the next.
    if (seed % 3 == 0) {
        std::mt19937 rng(seed);
        for (size_t i = 0; i < b.WordCount(); ++i)
            b.Words()[i] = (rng() & 0x01010101u) * (1 + seed % 7) + 0x7F7F7F7Fu * (rng() & 1);
    }
    return b;
}

// The scalar shortcut of the premultiplied blend against its extended form, on taps that mix
// alpha 0, 255 and the rest, equal alphas beside colours an odd step apart (true ties), and
// fractions from the simple ones of scaling to a hair off 0.
TEST(FastKernels, PremultipliedBlendMatchesItsExtendedFormOnRandomTaps)
{
    std::mt19937 rng(20261225);
    const float fractions[] = {0.0f, 0.5f, 0.25f, 0.75f, 0.125f, 1.0f / 3.0f, 0x1p-30f, 1.0f - 0x1p-24f};
    // Three draws in eight take a listed fraction, chosen by the top three bits, which index all
    // eight entries and are independent of the low three bits that made the choice. The others
    // take the top 24 bits over 2^24, which a float holds exactly. Every fraction thus lies in 0
    // up to but not including 1; the largest is 1 - 2^-24.
    auto pick = [&] {
        const uint32_t r = rng();
        return (r & 7) < 3 ? fractions[r >> 29] : std::ldexp(float(r >> 8), -24);
    };
    int settled = 0;
    for (int i = 0; i < 2000000; ++i) {
        PixelWord taps[4];
        // One base word is shared by the four taps, so that taps can agree in alpha and differ by
        // at most a small step in colour.
        const uint32_t base = rng();
        for (PixelWord& tap : taps) {
            const uint32_t r = rng();
            // Of the eight kinds, 0 gives alpha 0, 1 gives alpha 255, 2 to 4 take the base's alpha
            // and the rest take their own. Kinds 0 to 3 add 0 or 1 to each colour byte of the
            // base. With base 0x80102030, kind 2 and only the lowest bit of r's mask set, the tap
            // is 0x80102031. The mask after the addition keeps a carry out of the top colour byte
            // away from the alpha.
            const uint32_t kind = r >> 29;
            const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : kind < 5 ? (base >> 24) : (r >> 8) & 0xFF;
            const uint32_t colour = kind < 4 ? (base + (r & 0x00010101u)) & 0x00FFFFFFu : r & 0x00FFFFFFu;
            tap = colour | (alpha << 24);
        }
        const float u = pick(), v = pick();
        const PixelWord expected = BlendFourPremultiplied(taps[0], taps[1], taps[2], taps[3], WeightsOf(u, v));
        const PixelWord actual = Detail::BlendFourPremultipliedFast(taps[0], taps[1], taps[2], taps[3], u, v);
        ASSERT_EQ(actual, expected) << std::hex << taps[0] << " " << taps[1] << " " << taps[2] << " " << taps[3]
                                    << std::dec << " u " << u << " v " << v;
        // Counts blends whose result has any alpha at all. The recorded figure shows how many of
        // the two million cases had a colour to compare rather than a fully transparent result.
        settled += AlphaOf(expected) != 0;
    }
    RecordProperty("blends with alpha", settled);
}

TEST(FastKernels, RotationMatchesReferenceOnRandomSizesAndAngles)
{
    // Quarter and half turns, tiny and huge angles (reduced as the control reduces them,
    // and raw radians as a caller may pass them), negative ones, and random ones.
    std::vector<double> radians;
    for (double degrees : {0.0, 90.0, 180.0, 270.0, 360.0, -90.0, 30.0, 45.0, 1e-7, -1e-7, 1e-30, 359.9999999, 1e15,
                           -1e15, 1e300, 0.5, 89.99999, 180.00001})
        radians.push_back(NormalizeAngle(degrees).AngleRadians);
    // These go to the kernel as they are, without NormalizeAngle, so they may be negative or many
    // turns long.
    for (double raw : {1e15, -1e15, -3.0, 1e-7, 7.0, 100.0})
        radians.push_back(raw);
    std::mt19937 rng(20261222);
    std::uniform_real_distribution<double> anyDegrees(-720.0, 720.0);
    for (int i = 0; i < 60; ++i)
        radians.push_back(NormalizeAngle(anyDegrees(rng)).AngleRadians);

    // 84 angles, three pictures each, two blends, two centre choices and four modes make 4032
    // cases. The total is recorded only when all of them pass, because a failed ASSERT leaves the
    // test.
    int cases = 0;
    for (size_t k = 0; k < radians.size(); ++k) {
        for (int repeat = 0; repeat < 3; ++repeat) {
            // With this formula the third picture of each angle has a seed of 3k + 3, always
            // divisible by 3, so it is the tie-prone one, while the first two are random words.
            // The size generator restarts from the same seed, so one case can be run again without
            // running those before it.
            const uint32_t seed = static_cast<uint32_t>(k * 3 + repeat + 1);
            std::mt19937 sizes(seed);
            // Mostly small pictures; 1-pixel sides and odd sizes around the 8-column steps.
            const int w = repeat == 0 ? 1 + sizes() % 3 : 1 + sizes() % (repeat == 1 ? 40 : 170);
            // The three repeats draw from different ranges: 1 to 3 columns by up to 200 rows, then
            // up to 40 by 33, then up to 170 by 150. The first leaves almost no interior, so
            // nearly every sample there touches an edge.
            const int h = repeat == 0 ? 1 + sizes() % 200 : 1 + sizes() % (repeat == 1 ? 33 : 150);
            const double a = radians[k];
            const uint16_t rw = RotatedWidth(w, h, a);
            const uint16_t rh = RotatedHeight(w, h, a);
            const PixelWord blendPixel = BlendPixelOf(sizes());
            const PixelBuffer source = TieProneOrRandom(w, h, seed);
            for (const TapBlend blend : BothBlends(blendPixel)) {
                for (const TurnCentres centres : kCentres) {
                    // The reference runs once per blend and centre choice, before any ModeScope
                    // exists, and the four modes share its result.
                    const PixelBuffer expected = Reference::RotateBuffer(source, a, rw, rh, blend, centres);
                    for (const Mode m : kModes) {
                        ModeScope scope(m);
                        const PixelBuffer actual = RotateBuffer(source, a, rw, rh, blend, centres);
                        const long long d = FirstDifference(actual, expected);
                        ASSERT_EQ(d, -1) << w << " x " << h << " by " << a << " rad into " << rw << " x " << rh << ", "
                                         << NameOf(centres) << ", " << NameOf(blend) << ", avx2 " << m.Avx2
                                         << ", threads " << m.Threads << ": " << Where(actual, expected, d);
                        ++cases;
                    }
                }
            }
        }
    }
    RecordProperty("cases", cases);
}

TEST(FastKernels, RotationMatchesReferenceOnALargePicture)
{
    // Big enough that every thread gets rows and the coordinate slack is at its widest.
    const double a = NormalizeAngle(30.0).AngleRadians;
    const PixelBuffer source = RandomPicture(700, 500, 77);
    const uint16_t rw = RotatedWidth(700, 500, a);
    const uint16_t rh = RotatedHeight(700, 500, a);
    for (const TapBlend blend : BothBlends(0x00102030u)) {
        for (const TurnCentres centres : kCentres) {
            const PixelBuffer expected = Reference::RotateBuffer(source, a, rw, rh, blend, centres);
            for (const Mode m : kModes) {
                ModeScope scope(m);
                const PixelBuffer actual = RotateBuffer(source, a, rw, rh, blend, centres);
                const long long d = FirstDifference(actual, expected);
                ASSERT_EQ(d, -1) << NameOf(centres) << ", " << NameOf(blend) << ", avx2 " << m.Avx2 << ", threads "
                                 << m.Threads << ": " << Where(actual, expected, d);
            }
        }
    }
}

TEST(FastKernels, RotationIntoABoxOtherThanTheTurnedOne)
{
    // The kernel takes any box; a box smaller or larger than the turned one reaches
    // points far outside the picture.
    const PixelBuffer source = RandomPicture(37, 23, 5);
    struct Box {
        int w, h;
    };
    // The angle is 0.3 radians passed raw, and the boxes are unrelated to what RotatedWidth and
    // RotatedHeight would give for it. The 301 x 277 box is many times the 37 x 23 picture, so
    // most of its points find no pixel at all, while the 1 x 1 box samples a single point.
    for (const Box box : {Box{1, 1}, Box{9, 200}, Box{120, 3}, Box{301, 277}}) {
        for (const TurnCentres centres : kCentres) {
            const PixelBuffer expected = Reference::RotateBuffer(source, 0.3, box.w, box.h, 0x00FFFFFFu, centres);
            for (const Mode m : kModes) {
                ModeScope scope(m);
                const PixelBuffer actual = RotateBuffer(source, 0.3, box.w, box.h, 0x00FFFFFFu, centres);
                const long long d = FirstDifference(actual, expected);
                ASSERT_EQ(d, -1) << box.w << " x " << box.h << ", " << NameOf(centres) << ": "
                                 << Where(actual, expected, d);
            }
        }
    }
}

TEST(FastKernels, QuarterTurnsMovePixelsAsTheReferenceSamplesThem)
{
    // Every multiple of a quarter as the control reduces it (negative, past a whole turn,
    // huge, and a hair below a multiple of 360, which comes out as 360), and raw radians
    // a caller may pass; into the turned box and into boxes that shift the picture, larger,
    // smaller, or of the other parity (which samples halfway and so is no permutation).
    std::vector<double> radians;
    for (double degrees : {0.0, 90.0, 180.0, 270.0, -90.0, -180.0, -270.0, -360.0, 450.0, 540.0, 630.0, 720.0, -450.0,
                           9e15, -9e15 + 90, -1e-14})
        radians.push_back(NormalizeAngle(degrees).AngleRadians);
    // Doubles just below 360 lie about 5.7e-14 apart, so 360 - 1e-14 rounds back to 360 itself.
    // This pins that result, because the list relies on it to bring in a full turn that has not
    // been reduced to 0.
    EXPECT_EQ(NormalizeAngle(-1e-14).NormalizedAngle, 360.0);
    for (double raw : {1.5707963267948966, -1.5707963267948966, 3.141592653589793, -3.141592653589793, 4.71238898038469,
                       6.283185307179586, -0.0})
        radians.push_back(raw);
    // The reduction leaves five values; each distinct one is turned once.
    std::sort(radians.begin(), radians.end(),
              [](double a, double b) { return std::bit_cast<uint64_t>(a) < std::bit_cast<uint64_t>(b); });
    // Duplicates are judged by their bits, not with ==, because 0.0 == -0.0 would drop one of the
    // two zeros and both are to be turned. std::unique removes only neighbours that are equal, so
    // the sort above has to use the same key.
    radians.erase(
        std::unique(radians.begin(), radians.end(),
                    [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }),
        radians.end());
    struct Size {
        int w, h;
    };
    // One-pixel sides, even and odd sides in each pairing, and sides at or just beside 8, 16 and
    // 64, where work done in blocks has a remainder or none.
    std::vector<Size> sizes = {{1, 1}, {1, 9},   {9, 1},   {2, 2},   {2, 3},   {3, 2},   {8, 8},
                               {7, 9}, {16, 17}, {64, 64}, {65, 63}, {130, 9}, {67, 131}};
    std::mt19937 rng(2026);
    for (int i = 0; i < 6; ++i)
        sizes.push_back({1 + int(rng() % 90), 1 + int(rng() % 90)});
    int cases = 0;
    for (size_t k = 0; k < radians.size(); ++k) {
        const double a = radians[k];
        for (const Size size : sizes) {
            const uint16_t rw = RotatedWidth(size.w, size.h, a), rh = RotatedHeight(size.w, size.h, a);
            // The moves flag says whether the turn into this box must be a pure move of pixels.
            // That holds when each side differs from the turned box by an even number. Two extra
            // columns shift the centre by one whole pixel, while one extra column shifts it by
            // half a pixel, so that each sample falls between two source pixels.
            struct Box {
                int w, h;
                bool moves;
            };
            // The third box shrinks the height by 2 only when something remains: a turned height
            // of 3 gives 1, but 2 gives 4 and 1 gives 3, so no box is empty. The last two boxes
            // change the parity of one side each, which is enough to rule out a permutation.
            const Box boxes[] = {{rw, rh, true},
                                 {rw + 2, rh + 4, true},
                                 {rw + 4, rh > 2 ? rh - 2 : rh + 2, true},
                                 {rw + 1, rh, false},
                                 {rw, rh + 1, false}};
            const PixelBuffer source = TieProneOrRandom(size.w, size.h, static_cast<uint32_t>(k * 131 + size.w));
            for (const Box box : boxes) {
                for (const TurnCentres centres : kCentres) {
                    // The cases are meant to reach the permutations, and the parity to keep them off.
                    const auto sc = Detail::SineCosineOf(a);
                    // The pixel comparison alone could not tell this: if PermutationOf refused
                    // everything, the general path would still give matching pixels and the test
                    // would pass without ever running the shortcut.
                    ASSERT_EQ(
                        Detail::PermutationOf(sc.Sine, sc.Cosine, size.w, size.h, box.w, box.h, centres).has_value(),
                        box.moves)
                        << size.w << " x " << size.h << " by " << a << " rad into " << box.w << " x " << box.h;
                    for (const TapBlend blend : BothBlends(0x00C0FFEEu)) {
                        const PixelBuffer expected = Reference::RotateBuffer(source, a, box.w, box.h, blend, centres);
                        for (const Mode m : kModes) {
                            ModeScope scope(m);
                            const PixelBuffer actual = RotateBuffer(source, a, box.w, box.h, blend, centres);
                            const long long d = FirstDifference(actual, expected);
                            ASSERT_EQ(d, -1)
                                << size.w << " x " << size.h << " by " << a << " rad into " << box.w << " x " << box.h
                                << ", " << NameOf(centres) << ", " << NameOf(blend) << ", avx2 " << m.Avx2
                                << ", threads " << m.Threads << ": " << Where(actual, expected, d);
                            ++cases;
                        }
                    }
                }
            }
        }
    }
    RecordProperty("cases", cases);
}

TEST(FastKernels, QuarterTurnsHoldAtTheWidestBoxAndTheLargestNearZeroTerm)
{
    // Turns a hair off a quarter whose cosine (or sine) is just inside what the
    // permutations accept, where the far end of the widest box moves the points most.
    const PixelBuffer tall = TieProneOrRandom(2, 65535, 3);
    const PixelBuffer wide = TieProneOrRandom(65535, 2, 4);
    // At 2.7e-14 off the quarter, the term that should be zero is about 2.7e-14 in size. Over half
    // of 65535 pixels it moves a point by about 9e-10 of a pixel, which the permutation leaves out
    // and the reference does not. A wider acceptance limit in PermutationOf would call for larger
    // offsets here.
    for (const double a : {1.5707963267948966 + 2.7e-14, 1.5707963267948966 - 2.7e-14, 3.141592653589793 + 2.7e-14,
                           4.71238898038469 - 2.7e-14}) {
        const auto sc = Detail::SineCosineOf(a);
        for (const PixelBuffer* source : {&tall, &wide}) {
            const uint16_t rw = RotatedWidth(source->Width(), source->Height(), a);
            const uint16_t rh = RotatedHeight(source->Width(), source->Height(), a);
            for (const TurnCentres centres : kCentres) {
                ASSERT_TRUE(
                    Detail::PermutationOf(sc.Sine, sc.Cosine, source->Width(), source->Height(), rw, rh, centres))
                    << a;
                for (const TapBlend blend : BothBlends(0x00C0FFEEu)) {
                    const PixelBuffer expected = Reference::RotateBuffer(*source, a, rw, rh, blend, centres);
                    // There is no ModeScope in this test, so it runs with AVX2 allowed and the
                    // default thread count.
                    const PixelBuffer actual = RotateBuffer(*source, a, rw, rh, blend, centres);
                    const long long d = FirstDifference(actual, expected);
                    ASSERT_EQ(d, -1) << source->Width() << " x " << source->Height() << " by " << a << ", "
                                     << NameOf(centres) << ", " << NameOf(blend) << ": " << Where(actual, expected, d);
                }
            }
        }
    }
}

TEST(FastKernels, ScalingMatchesReferenceOnRandomSizes)
{
    struct Case {
        int w, h, dw, dh;
    };
    // The fixed cases cover exact ratios down and up (512 to 128, 64 to 256), a single source
    // pixel with no neighbour, a reduction to one pixel, a copy at the same size, a ratio just off
    // 1 (255 to 256) and one that shrinks the width while it doubles the height (33 x 65 to 11 x
    // 130).
    std::vector<Case> cases = {{4096 / 8, 4096 / 8, 1024 / 8, 1024 / 8},
                               {64, 64, 256, 256},
                               {1, 1, 17, 9},
                               {5, 3, 1, 1},
                               {3, 5, 6, 10},
                               {100, 1, 33, 7},
                               {7, 7, 7, 7},
                               {9, 4, 18, 8},
                               {255, 3, 256, 9},
                               {33, 65, 11, 130}};
    std::mt19937 rng(4);
    for (int i = 0; i < 150; ++i)
        cases.push_back({1 + int(rng() % 90), 1 + int(rng() % 90), 1 + int(rng() % 200), 1 + int(rng() % 200)});

    int count = 0;
    for (size_t k = 0; k < cases.size(); ++k) {
        const Case c = cases[k];
        const PixelBuffer source = TieProneOrRandom(c.w, c.h, static_cast<uint32_t>(k + 1));
        // The range expression is evaluated once per case, so the blend pixel is drawn once and
        // the random sequence does not depend on the number of blends or modes.
        for (const TapBlend blend : BothBlends(BlendPixelOf(rng()))) {
            const PixelBuffer expected = Reference::ScaleBuffer(source, c.dw, c.dh, blend);
            for (const Mode m : kModes) {
                ModeScope scope(m);
                const PixelBuffer actual = ScaleBuffer(source, c.dw, c.dh, blend);
                const long long d = FirstDifference(actual, expected);
                ASSERT_EQ(d, -1) << c.w << " x " << c.h << " to " << c.dw << " x " << c.dh << ", " << NameOf(blend)
                                 << ", avx2 " << m.Avx2 << ", threads " << m.Threads << ": "
                                 << Where(actual, expected, d);
                ++count;
            }
        }
    }
    RecordProperty("cases", count);
}

// The rectangle rect of whole, as a buffer of its own.
PixelBuffer Cut(const PixelBuffer& whole, BufferRect rect)
{
    // The loops below write every pixel of the part, so its earlier content does not matter. The
    // sides are narrowed to 16 bits, which the callers' rectangles fit because they lie inside
    // buffers with 16-bit sides.
    PixelBuffer part = PixelBuffer::Allocate(uint16_t(rect.Width), uint16_t(rect.Height), false);
    for (int y = 0; y < rect.Height; ++y)
        for (int x = 0; x < rect.Width; ++x)
            part.Row(y)[x] = PixelAt(whole, rect.X + x, rect.Y + y);
    return part;
}

// Gives a rectangle that is never empty and never leaves the area: with a width of 10 and X = 7,
// the drawn width is 1 to 3. Both sides of the area must be at least 1, as the remainder by 0 is
// undefined.
BufferRect RandomRect(std::mt19937& rng, int width, int height)
{
    BufferRect r;
    r.X = int(rng() % width);
    r.Y = int(rng() % height);
    r.Width = 1 + int(rng() % (width - r.X));
    r.Height = 1 + int(rng() % (height - r.Y));
    return r;
}

// A part of the turned (and of the turned and scaled) picture is the part of the whole buffers,
// bit for bit, at every centre choice, shrinking and enlarging, in every mode.
TEST(FastKernels, RegionsAreThePartsOfTheWholeBuffers)
{
    std::mt19937 rng(20261225);
    std::uniform_real_distribution<double> anyDegrees(-400.0, 400.0);
    int cases = 0;
    for (int k = 0; k < 40; ++k) {
        const int w = 1 + int(rng() % 90);
        const int h = 1 + int(rng() % 70);
        // Every eighth case is an exact quarter: k = 0, 8, 16, 24 and 32 give 0, 90, 180, 270 and
        // 360 degrees. The others are random and almost surely take the general path.
        const double a = NormalizeAngle(k % 8 == 0 ? 90.0 * (k / 8) : anyDegrees(rng)).AngleRadians;
        const uint16_t rw = RotatedWidth(w, h, a);
        const uint16_t rh = RotatedHeight(w, h, a);
        // A turned box without pixels has no parts to compare, and the remainders by rw and rh
        // below would divide by zero.
        if (rw == 0 || rh == 0)
            continue;
        const std::array<TapBlend, 2> blends = BothBlends(BlendPixelOf(rng()));
        const PixelBuffer source = TieProneOrRandom(w, h, uint32_t(k + 1));
        // Shrunk, enlarged, or one side each way.
        const uint16_t dw = uint16_t(1 + rng() % (k % 3 == 0 ? rw : 3 * rw));
        // The height cannot grow when k % 3 is 1, just as the width cannot when it is 0. With rh =
        // 40 the range is 1 to 40 in that case and 1 to 120 otherwise, so the remaining cases may
        // go either way on each side.
        const uint16_t dh = uint16_t(1 + rng() % (k % 3 == 1 ? rh : 3 * rh));
        for (const TurnCentres centres : kCentres) {
            // The whole reference buffers, indexed by blend. The scaled one is made from the
            // turned one in two full steps, and TurnAndScaleRegion must reproduce that result,
            // including the rounding of the pixels in between.
            PixelBuffer turned[2], scaled[2];
            for (int b = 0; b < 2; ++b) {
                turned[b] = Reference::RotateBuffer(source, a, rw, rh, blends[b], centres);
                scaled[b] = Reference::ScaleBuffer(turned[b], dw, dh, blends[b]);
            }
            for (const Mode m : kModes) {
                ModeScope scope(m);
                for (int i = 0; i < 3; ++i) {
                    // The first round asks for the whole buffer, the other two for random parts.
                    // These are drawn afresh in each mode, so the modes do not see the same
                    // rectangles; that is why the expected part is cut out for each one.
                    const BufferRect r = i == 0 ? BufferRect{0, 0, rw, rh} : RandomRect(rng, rw, rh);
                    const BufferRect sr = i == 0 ? BufferRect{0, 0, dw, dh} : RandomRect(rng, dw, dh);
                    for (int b = 0; b < 2; ++b) {
                        const PixelBuffer part = RotateRegion(source, a, rw, rh, blends[b], centres, r);
                        const PixelBuffer expected = Cut(turned[b], r);
                        long long d = FirstDifference(part, expected);
                        ASSERT_EQ(d, -1) << w << " x " << h << " by " << a << " rad, " << NameOf(centres) << ", "
                                         << NameOf(blends[b]) << ", rect " << r.X << "," << r.Y << " " << r.Width
                                         << " x " << r.Height << ": " << Where(part, expected, d);
                        const PixelBuffer shown = TurnAndScaleRegion(source, a, rw, rh, blends[b], centres, dw, dh, sr);
                        const PixelBuffer expectedShown = Cut(scaled[b], sr);
                        d = FirstDifference(shown, expectedShown);
                        ASSERT_EQ(d, -1) << w << " x " << h << " by " << a << " rad shown " << dw << " x " << dh << ", "
                                         << NameOf(centres) << ", " << NameOf(blends[b]) << ", rect " << sr.X << ","
                                         << sr.Y << " " << sr.Width << " x " << sr.Height << ": "
                                         << Where(shown, expectedShown, d);
                        cases += 2;
                    }
                }
            }
        }
    }
    RecordProperty("cases", cases);
    // A rectangle reaching outside the buffer gives nothing.
    const PixelBuffer source = RandomPicture(10, 10, 3);
    // Columns 10 to 14 are asked for where the last is 13, and below a width of 8 where the
    // picture has 7. One column too many gives an empty buffer, not a clipped one.
    EXPECT_TRUE(RotateRegion(source, 0.5, 14, 14, 0, TurnCentres::HalfSizes, {10, 10, 5, 1}).IsEmpty());
    EXPECT_TRUE(TurnAndScaleRegion(source, 0.5, 14, 14, 0, TurnCentres::HalfSizes, 7, 7, {0, 0, 8, 1}).IsEmpty());
}

TEST(FastKernels, CompositePixelMatchesReferenceOnEveryInput)
{
    // All 2^24 combinations. The source and background bytes of each channel are one-to-one
    // functions of s and d, so every channel on its own meets every pair of values at every alpha.
    for (unsigned alpha = 0; alpha < 256; ++alpha)
        for (unsigned s = 0; s < 256; ++s)
            for (unsigned d = 0; d < 256; ++d) {
                // Different bytes in the three channels, so a swapped channel shows.
                const PixelWord p = MakePixel(static_cast<uint8_t>(s), static_cast<uint8_t>(255 - s),
                                              static_cast<uint8_t>(s ^ 0x5A), static_cast<uint8_t>(alpha));
                uint8_t fast[3]
                    = {static_cast<uint8_t>(d), static_cast<uint8_t>(d ^ 0xA5), static_cast<uint8_t>(255 - d)};
                // Both forms write their result over the background, so each needs its own copy of
                // the same starting bytes.
                uint8_t reference[3] = {fast[0], fast[1], fast[2]};
                CompositePixel(p, fast);
                Reference::CompositePixel(p, reference);
                if (std::memcmp(fast, reference, 3) != 0)
                    FAIL() << "alpha " << alpha << " s " << s << " d " << d;
            }
}

TEST(FastKernels, ComposingMatchesReferenceOnRandomSurfaces)
{
    std::mt19937 rng(9);
    int count = 0;
    for (int k = 0; k < 120; ++k) {
        // The choices hang on k with different periods: pixel size and mapped or placed repeat
        // every 4 cases, the row direction every 3 and the opaque pictures every 5. Every
        // combination therefore comes up within 60 cases, twice in the 120. Changing one divisor
        // can make two choices move together and lose combinations.
        const int bytesPerPixel = k % 2 ? 3 : 4;
        const int sw = 1 + int(rng() % 70), sh = 1 + int(rng() % 40);
        const bool mapped = k % 4 < 2;
        const int bw = mapped ? sw : 1 + int(rng() % 80);
        const int bh = mapped ? sh : 1 + int(rng() % 50);
        // Offsets run from -60 to 59 and from -40 to 39, so a placed picture may be cut at any
        // edge or miss the surface entirely. Mapped cases have the picture the size of the surface
        // and do not use them.
        const int ox = int(rng() % 120) - 60, oy = int(rng() % 80) - 40;
        // Rows padded as a 24-bit image pads them, plus some slack that must stay untouched;
        // every other case runs bottom-up with a negative stride.
        const ptrdiff_t rowBytes = (ptrdiff_t(sw) * bytesPerPixel + 3) / 4 * 4 + 4;
        // For 5 pixels of 3 bytes, the 15 bytes round up to 16 and 4 more make a row of 20. The
        // final comparison covers the whole memory, so a write into those last 5 bytes fails the
        // test.
        std::vector<uint8_t> background(size_t(rowBytes) * sh);
        for (auto& b : background)
            b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> expected = background;
        const bool upward = k % 3 == 0;
        // For an upward surface the pointer goes to the last row in memory and the stride is
        // negative: with 3 rows of 20 bytes, row 0 starts at byte 40 and row 2 at byte 0. The
        // surface only points into the vector, so the vector must outlive it and keep its size.
        auto surfaceOf = [&](std::vector<uint8_t>& memory) {
            return upward ? Surface{memory.data() + (sh - 1) * rowBytes, -rowBytes, sw, sh, bytesPerPixel}
                          : Surface{memory.data(), rowBytes, sw, sh, bytesPerPixel};
        };
        PixelBuffer picture = RandomPicture(bw, bh, static_cast<uint32_t>(k + 100));
        // Some pictures mostly opaque, so runs of opaque pixels (copied) meet the others.
        if (k % 5 < 2)
            for (size_t i = 0; i < picture.WordCount(); ++i)
                if (rng() % 16 != 0)
                    picture.Words()[i] |= 0xFF000000u;
        if (mapped)
            Reference::ComposeMapped(picture, surfaceOf(expected));
        else
            Reference::ComposeAt(picture, ox, oy, surfaceOf(expected));
        for (const Mode m : kModes) {
            ModeScope scope(m);
            // Composing changes the surface in place, so each mode starts again from the untouched
            // background.
            std::vector<uint8_t> actual = background;
            if (mapped)
                ComposeMapped(picture, surfaceOf(actual));
            else
                ComposeAt(picture, ox, oy, surfaceOf(actual));
            ASSERT_EQ(actual, expected) << (mapped ? "mapped " : "at ") << bw << " x " << bh << " at " << ox << ", "
                                        << oy << " onto " << sw << " x " << sh << " x " << bytesPerPixel
                                        << (upward ? " upward" : "") << ", avx2 " << m.Avx2;
            ++count;
        }
    }
    RecordProperty("cases", count);
}

TEST(FastKernels, UnmixCapturesMatchesReference)
{
    std::mt19937 rng(12);
    for (int k = 0; k < 20; ++k) {
        const int w = 1 + int(rng() % 300), h = 1 + int(rng() % 200);
        const ptrdiff_t stride = (ptrdiff_t(w) * 3 + 3) / 4 * 4;
        std::vector<uint8_t> red(size_t(stride) * h), blue(size_t(stride) * h);
        // The padding can make the buffer's length something other than a multiple of 3, and the
        // condition keeps the last triple inside it.
        for (size_t i = 0; i + 2 < red.size(); i += 3) {
            const uint32_t pick = rng() % 4;
            for (int c = 0; c < 3; ++c) {
                red[i + c] = static_cast<uint8_t>(rng());
                blue[i + c] = pick == 0 ? red[i + c] : static_cast<uint8_t>(rng()); // opaque
            }
            if (pick == 1) { // undrawn: the bare backgrounds
                // Bytes are in blue, green, red order, so this is pure red in one capture and pure
                // blue in the other. The reds differ by 255, and alpha, which is 255 less that
                // difference, comes out as 0.
                red[i] = 0, red[i + 1] = 0, red[i + 2] = 255;
                blue[i] = 255, blue[i + 1] = 0, blue[i + 2] = 0;
            }
        }
        const PixelBuffer expected
            = Reference::UnmixCaptures(red.data(), stride, blue.data(), stride, w, h, 0x00ABCDEFu);
        for (const Mode m : kModes) {
            ModeScope scope(m);
            const PixelBuffer actual = UnmixCaptures(red.data(), stride, blue.data(), stride, w, h, 0x00ABCDEFu);
            const long long d = FirstDifference(actual, expected);
            ASSERT_EQ(d, -1) << w << " x " << h << ": " << Where(actual, expected, d);
        }
    }
}

// The capture's two other forms, 32 bits a pixel (the fourth byte anything): in bands of rows
// of any height, and with the capture over red in the buffer's own words.
TEST(FastKernels, UnmixInBandsAndOverTheRedCaptureMatchReference)
{
    std::mt19937 rng(21);
    for (int k = 0; k < 20; ++k) {
        const int w = 1 + int(rng() % 300), h = 1 + int(rng() % 200);
        // Rows are not padded here, so the triples below are whole pixels and the length is a
        // multiple of 3.
        const ptrdiff_t stride = ptrdiff_t(w) * 3;
        std::vector<uint8_t> red(size_t(stride) * h), blue(size_t(stride) * h);
        for (size_t i = 0; i < red.size(); i += 3) {
            const uint32_t pick = rng() % 4;
            for (int c = 0; c < 3; ++c) {
                red[i + c] = static_cast<uint8_t>(rng());
                blue[i + c] = pick == 0 ? red[i + c] : static_cast<uint8_t>(rng());
            }
            if (pick == 1) {
                red[i] = 0, red[i + 1] = 0, red[i + 2] = 255;
                blue[i] = 255, blue[i + 1] = 0, blue[i + 2] = 0;
            }
        }
        // The same pixels widened to 4 bytes: pixel 2 moves from bytes 6 to 8 to bytes 8 to 10,
        // and byte 11 is random. The two captures get different random bytes there, so a kernel
        // that read the fourth byte would differ from the reference, which sees only the 3-byte
        // form.
        std::vector<uint8_t> red4(size_t(w) * 4 * h), blue4(red4.size());
        for (size_t p = 0; p < size_t(w) * h; ++p)
            for (int c = 0; c < 4; ++c) {
                red4[4 * p + c] = c < 3 ? red[3 * p + c] : static_cast<uint8_t>(rng());
                blue4[4 * p + c] = c < 3 ? blue[3 * p + c] : static_cast<uint8_t>(rng());
            }
        const PixelBuffer expected
            = Reference::UnmixCaptures(red.data(), stride, blue.data(), stride, w, h, 0x00ABCDEFu);

        PixelBuffer banded = PixelBuffer::Allocate(w, h, true);
        for (int top = 0; top < h;) {
            // At least one row and never more than are left, so the loop ends exactly at h and the
            // bands neither overlap nor leave a gap.
            const int rows = std::min(h - top, 1 + int(rng() % 40));
            // The capture pointers are moved to the band's first row, while the output is passed
            // whole along with top. At a width of 10 and top = 7, the band starts at byte 280.
            const size_t at = size_t(top) * w * 4;
            ASSERT_TRUE(
                UnmixCaptureRows(red4.data() + at, w * 4, blue4.data() + at, w * 4, 4, banded, top, rows, 0x00ABCDEFu));
            top += rows;
        }
        long long d = FirstDifference(banded, expected);
        ASSERT_EQ(d, -1) << "in bands, " << w << " x " << h << ": " << Where(banded, expected, d);

        PixelBuffer inPlace = PixelBuffer::Allocate(w, h, false);
        // The buffer's words hold the red capture on entry and the result on return. The random
        // fourth bytes land where the alpha belongs and must all be replaced.
        std::memcpy(inPlace.Words(), red4.data(), red4.size());
        UnmixOverRedCapture(inPlace, blue4.data(), w * 4, 0x00ABCDEFu);
        d = FirstDifference(inPlace, expected);
        ASSERT_EQ(d, -1) << "over the red capture, " << w << " x " << h << ": " << Where(inPlace, expected, d);
    }
}

TEST(FastKernels, UnmixInBandsRefusesRowsOutsideTheBufferAndLeavesIt)
{
    const uint8_t captures[4 * 2 * 3] = {};
    PixelBuffer out = PixelBuffer::Allocate(2, 3, true);
    // In a buffer of 3 rows these are a start before the first row, two ranges that end at row 4,
    // a negative count, and two pixel sizes that are refused although their rows fit.
    const struct {
        int bytesPerPixel, top, rows;
    } bad[] = {{4, -1, 1}, {4, 2, 2}, {4, 0, 4}, {4, 1, -1}, {2, 0, 1}, {5, 0, 1}};
    for (const auto& c : bad)
        EXPECT_FALSE(UnmixCaptureRows(captures, 8, captures, 8, c.bytesPerPixel, out, c.top, c.rows, 0x00FFFFFFu))
            << c.bytesPerPixel << " bytes, rows " << c.top << " + " << c.rows;
    // The buffer must still read as zero. Equal captures mean opaque pixels, so a band written
    // before the refusal would show up as alpha.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col)
            EXPECT_EQ(PixelAt(out, col, row), 0u);
    PixelBuffer empty;
    EXPECT_FALSE(UnmixCaptureRows(captures, 8, captures, 8, 4, empty, 0, 0, 0));
}

TEST(FastKernels, UnmixCapturesMatchesReferenceForEveryQuotient)
{
    // Pixel (i, j): blue capture's red, green and the red capture's blue all i, and the
    // reds set so the derived alpha is j, so every quotient i * 255 / j is taken once.
    const int w = 256, h = 256;
    const ptrdiff_t stride = w * 3;
    std::vector<uint8_t> red(size_t(stride) * h), blue(size_t(stride) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            uint8_t* r = &red[size_t(j) * stride + 3 * i];
            uint8_t* b = &blue[size_t(j) * stride + 3 * i];
            b[2] = static_cast<uint8_t>(i);           // Rb
            b[1] = static_cast<uint8_t>(i);           // Gb
            r[0] = static_cast<uint8_t>(i);           // Br
            // The byte wraps modulo 256 where i is greater than j. For i = 200 and j = 10 it is
            // 445 - 256 = 189, and 189 - 200 is 245 modulo 256, which leaves 255 - 245 = 10 as the
            // alpha. In row 0 the alpha is 0 and there is nothing to divide by.
            r[2] = static_cast<uint8_t>(i + 255 - j); // Rr, so that A = j
            r[1] = static_cast<uint8_t>(i ^ 1);       // Gr differs from Gb: never opaque
            b[0] = static_cast<uint8_t>(j);           // Bb
        }
    const PixelBuffer expected = Reference::UnmixCaptures(red.data(), stride, blue.data(), stride, w, h, 0x00123456u);
    const PixelBuffer actual = UnmixCaptures(red.data(), stride, blue.data(), stride, w, h, 0x00123456u);
    const long long d = FirstDifference(actual, expected);
    ASSERT_EQ(d, -1) << Where(actual, expected, d);
}

TEST(FastKernels, ParallelForCoversEveryIndexOnceAndNestsInline)
{
    // Set directly rather than through a ModeScope, so the test must reach the reset at its end.
    // The checks in between are EXPECTs for that reason: an ASSERT would return early and leave
    // six threads set for later tests.
    SetKernelThreadCount(6);
    for (const int count : {0, 1, 7, 1000}) {
        std::vector<std::atomic<int>> seen(static_cast<size_t>(count));
        Detail::ParallelFor(count, 3, [&](int begin, int end) {
            for (int i = begin; i < end; ++i) {
                // A kernel called from inside a piece runs inline rather than waiting forever.
                Detail::ParallelFor(2, 1, [&](int b, int e) {
                    // The count goes up only if the inner call hands over its whole range as one
                    // piece. Pieces 0 to 1 and 1 to 2 would leave it at 0, and an index visited
                    // twice by the outer call would bring it to 2. The counters are atomic because
                    // the outer pieces may run on different threads.
                    if (b == 0 && e == 2)
                        seen[static_cast<size_t>(i)].fetch_add(1);
                });
            }
        });
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(seen[static_cast<size_t>(i)].load(), 1) << "count " << count << ", index " << i;
    }
    SetKernelThreadCount(0);
    EXPECT_GE(KernelThreadCount(), 1);
}

} // namespace
