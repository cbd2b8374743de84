// One hash over the pixels of a fixed table of random cases: geometry, turns, scales,
// mappings and compositing, through the public kernels. The x87 build, the build with
// software extended arithmetic and the builds for other processors must all give the
// hash below; a build that gives another one shows different pixels somewhere.
//
// The table is made with the generator's raw output only (no distributions, whose
// mapping differs between standard libraries), so every platform draws the same cases.

#include "Compositing.h"
#include "Extended.h"
#include "Geometry.h"
#include "Mapping.h"
#include "Rotation.h"
#include "Scaling.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <random>
#include <vector>

using namespace Vorlane;

namespace {

constexpr int kCases = 3000;
constexpr uint64_t kExpectedHash = 0x6694775827690769ull;
// The same table turned about the pixel centres.
constexpr uint64_t kExpectedPixelCentresHash = 0x406a15f345bbef85ull;
constexpr uint64_t kExpectedCloseCallHash = 0x559eec67782e12dcull;

class Fnv
{
public:
    void Add(uint64_t value, int bytes = 8)
    {
        for (int i = 0; i < bytes; ++i) {
            FHash ^= (value >> (8 * i)) & 0xFF;
            FHash *= 0x100000001B3ull;
        }
    }
    void Add(const PixelBuffer& b)
    {
        Add(b.Width(), 2);
        Add(b.Height(), 2);
        for (size_t i = 0; i < b.WordCount(); ++i)
            Add(b.Words()[i], 4);
    }
    uint64_t Value() const { return FHash; }

private:
    uint64_t FHash = 0xCBF29CE484222325ull;
};

class Draw
{
public:
    explicit Draw(uint64_t seed) : FRng(seed) {}
    uint64_t Bits() { return FRng(); }
    int Between(int low, int high) { return low + static_cast<int>(FRng() % uint64_t(high - low + 1)); }
    double Unit() { return static_cast<double>(FRng() >> 11) * 0x1p-53; } // [0, 1)

    // Mostly arbitrary angles, sometimes the round ones users type and the ones a hair
    // from a quarter turn, where the box sizes and the empty rows turn on a rounding.
    double Degrees()
    {
        switch (FRng() % 6) {
        case 0: return Between(-720, 720) * 7.5;
        case 1: {
            const double quarter = Between(0, 4) * 90.0; // a draw a statement: the order is fixed
            return quarter + (Unit() - 0.5) * 1e-9;
        }
        case 2: return Between(0, 36000) / 100.0;
        default: return (Unit() - 0.5) * 1440.0;
        }
    }

private:
    std::mt19937_64 FRng;
};

uint64_t HashOfTable(int cases, TurnCentres centres)
{
    Fnv hash;
    Draw draw(20261224);
    for (int i = 0; i < cases; ++i) {
        const int w = draw.Between(1, 40), h = draw.Between(1, 40);
        const PixelBuffer source = VorlaneTest::RandomPicture(w, h, static_cast<uint32_t>(draw.Bits()));
        const PixelWord blend = static_cast<PixelWord>(draw.Bits()) & 0x00FFFFFFu;

        const NormalizedAngles angles = NormalizeAngle(draw.Degrees());
        hash.Add(std::bit_cast<uint64_t>(angles.NormalizedAngle));
        hash.Add(std::bit_cast<uint64_t>(angles.AngleRadians));
        const uint16_t rw = RotatedWidth(w, h, angles.AngleRadians);
        const uint16_t rh = RotatedHeight(w, h, angles.AngleRadians);
        hash.Add(rw, 2);
        hash.Add(rh, 2);
        const PixelBuffer turned = RotateBuffer(source, angles.AngleRadians, rw, rh, blend, centres);
        hash.Add(turned);

        const int cw = draw.Between(1, 90), ch = draw.Between(1, 90);
        const bool stretch = draw.Bits() & 1, proportional = draw.Bits() & 1;
        const uint16_t dw = DisplayWidth(rw, rh, cw, ch, stretch, proportional);
        const uint16_t dh = DisplayHeight(rw, rh, cw, ch, stretch, proportional);
        hash.Add(dw, 2);
        hash.Add(dh, 2);
        const PixelBuffer scaled = ScaleBuffer(turned.IsEmpty() ? source : turned, dw, dh, blend);
        hash.Add(scaled);

        // A mapping that widens toward the bottom and shifts a little, in float as a
        // handler would write it.
        const float shift = static_cast<float>(draw.Unit() * 4 - 2);
        const PixelBuffer mapped
            = MapBuffer(source, static_cast<uint16_t>(cw / 2 + 1), static_cast<uint16_t>(ch / 2 + 1), blend,
                        [&](uint16_t au, uint16_t av, float& ax, float& ay) {
                            ax = ax * (1.0f + av / 64.0f) + shift - au * 0.03125f;
                            ay = ay - shift * 0.5f;
                        });
        hash.Add(mapped);

        // Composed onto a background of random bytes, 3 or 4 bytes a pixel.
        const int bpp = 3 + static_cast<int>(draw.Bits() & 1);
        std::vector<uint8_t> surface(size_t(cw) * ch * bpp);
        for (uint8_t& byte : surface)
            byte = static_cast<uint8_t>(draw.Bits());
        const Surface s{surface.data(), static_cast<ptrdiff_t>(cw) * bpp, cw, ch, bpp};
        const PixelBuffer& shown = scaled.IsEmpty() ? turned : scaled;
        const int originX = draw.Between(-8, 8);
        const int originY = draw.Between(-8, 8);
        ComposeAt(shown, originX, originY, s);
        for (uint8_t byte : surface)
            hash.Add(byte, 1);
    }
    return hash.Value();
}

TEST(PixelHashTest, TheTableGivesTheSamePixelsOnEveryPlatform)
{
    struct Case {
        TurnCentres centres;
        const char* name;
        uint64_t expected;
    };
    for (const Case c : {Case{TurnCentres::HalfSizes, "half the sizes", kExpectedHash},
                         Case{TurnCentres::PixelCentres, "the pixel centres", kExpectedPixelCentresHash}}) {
        const uint64_t hash = HashOfTable(kCases, c.centres);
        std::printf("pixel hash of %d cases turned about %s (%s extended): %016llx\n", kCases, c.name,
                    VORLANE_EXTENDED_IS_SOFT ? "software" : "long double", static_cast<unsigned long long>(hash));
        EXPECT_EQ(hash, c.expected) << c.name << std::hex << ": got 0x" << hash;
    }
}

} // namespace

// Turns at angles whose sine or cosine lies within a unit of the 64th bit of a float
// midpoint (ExtendedTest lists them): the C library's sine put hundreds of these pixels
// elsewhere on x86-64 than the software form does on other processors.
TEST(PixelHashTest, CloseCallAnglesGiveTheSamePixelsOnEveryPlatform)
{
    const double degrees[]
        = {81.66877374236212,  94.275786173589253, 83.988809794999099, 76.66536070932375,  185.20783729031166,
           223.07831023719785, 81.802679336901605, 278.92367253884146, 262.49026037284858, 95.231991681396465,
           96.173352359161768, 183.66995749878035, 7.3590210915236289};
    const PixelBuffer source = VorlaneTest::RandomPicture(300, 200, 81);
    Fnv hash;
    for (double d : degrees) {
        const double a = NormalizeAngle(d).AngleRadians;
        hash.Add(RotateBuffer(source, a, RotatedWidth(300, 200, a), RotatedHeight(300, 200, a), 0x00336699u));
    }
    EXPECT_EQ(hash.Value(), kExpectedCloseCallHash) << std::hex << "got 0x" << hash.Value();
}
