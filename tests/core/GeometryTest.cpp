/*
 * Pins the exact results of the size arithmetic: an angle in degrees becomes normalized degrees
 * and radians, the radians give the box of the turned picture, and that box and the client area
 * give the shown size. Most tests walk a table of literal results compared with EXPECT_EQ, so a
 * rounding that shifts by one bit or one pixel fails. The box table takes its radians from
 * NormalizeAngle, so a fault there shows up in both places.
 */
#include "Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Vorlane;

namespace {

// 725.5 loses two turns and gives 5.5. The result can reach 360 itself: -1e-20 plus 360 rounds to
// 360.0 in a double, so callers must not count on a value below 360.
TEST(NormalizeAngle, ReducesIntoZeroToThreeSixty)
{
    struct Case {
        double written, normalized;
    };
    const Case cases[] = {
        {725.5, 5.5},
        {-90.0, 270.0},
        {360.0, 0.0},
        {-360.0, 0.0},
        {720.0, 0.0},
        {359.5, 359.5},
        {0.0, 0.0},
        {45.0, 45.0},
        {-1e-20, 360.0},
        // 10^20 = 0 mod 40 and 1 mod 9, hence 280 mod 360; exact however large.
        {1e20, 280.0},
        {-1e20, 80.0},
    };
    for (const Case& c : cases) {
        const NormalizedAngles a = NormalizeAngle(c.written);
        EXPECT_EQ(a.NormalizedAngle, c.normalized) << "written " << c.written;
        // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign needs its own check.
        EXPECT_FALSE(std::signbit(a.NormalizedAngle)) << "written " << c.written;
    }
}

TEST(NormalizeAngle, RadiansComeFromTheNormalizedAngle)
{
    for (double whole : {0.0, 360.0, -360.0, 720.0})
        EXPECT_EQ(NormalizeAngle(whole).AngleRadians, 0.0) << whole;
    // Halving is exact, so pi/2 to double is pi to double halved.
    EXPECT_EQ(NormalizeAngle(90.0).AngleRadians, std::numbers::pi / 2);
    // -270 normalizes to 90 and must give the very same double.
    EXPECT_EQ(NormalizeAngle(-270.0).AngleRadians, std::numbers::pi / 2);
    EXPECT_EQ(NormalizeAngle(180.0).AngleRadians, std::numbers::pi);
}

double Radians(double degrees)
{
    return NormalizeAngle(degrees).AngleRadians;
}

// Sides round up: 100 x 50 at 30 degrees is 86.6 + 25 = 111.6 wide, hence 112, and 50 + 43.3 =
// 93.3 high, hence 94.
TEST(RotatedSize, IsTheBoundingBoxOfTheTurnedPicture)
{
    struct Case {
        int w, h;
        double degrees;
        int rw, rh;
    };
    // At 90 degrees the cosine of the double nearest pi/2 is about 6e-17, not 0. For 65535 x 1
    // that adds some 4e-12 to the width, which must not round up to 2.
    const Case cases[] = {
        {4, 3, 45, 5, 5},
        {4, 3, 30, 5, 5},
        {100, 50, 45, 107, 107},
        {100, 50, 30, 112, 94},
        {100, 50, 90, 50, 100},
        {100, 50, 270, 50, 100},
        {100, 50, 180, 100, 50},
        {100, 50, 0, 100, 50},
        {7, 5, 60, 8, 9},
        {0, 0, 0, 0, 0},
        {0, 0, 45, 0, 0},
        {0, 0, 90, 0, 0},
        {65535, 1, 90, 1, 65535},
        // Sides outside 16 bits count as a picture of size 0; so does a box over 65535.
        {65536, 1, 0, 0, 0},
        {1, 65536, 0, 0, 0},
        {-1, 5, 0, 0, 0},
        {65535, 65535, 45, 0, 0},
        {65535, 100, 0, 65535, 100},
    };
    for (const Case& c : cases) {
        const double a = Radians(c.degrees);
        EXPECT_EQ(RotatedWidth(c.w, c.h, a), c.rw) << c.w << " x " << c.h << " at " << c.degrees;
        EXPECT_EQ(RotatedHeight(c.w, c.h, a), c.rh) << c.w << " x " << c.h << " at " << c.degrees;
    }
}

TEST(RotatedSize, AnAngleThatIsNotANumberGivesNothingToShow)
{
    // Infinity has no sine or cosine, so it ends as not a number too.
    for (double a : {std::nan(""), HUGE_VAL}) {
        EXPECT_EQ(RotatedWidth(10, 10, a), 0);
        EXPECT_EQ(RotatedHeight(10, 10, a), 0);
    }
}

// 200 x 100 in 150 x 40 has the factors 0.75 and 0.4; the smaller gives 80 x 40.
TEST(DisplaySize, ProportionalShrinksByTheSmallerFactorOnly)
{
    struct Case {
        int rw, rh, cw, ch, dw, dh;
    };
    const Case cases[] = {
        {200, 100, 100, 100, 100, 50}, {200, 100, 150, 40, 80, 40},
        {200, 100, 100, 50, 100, 50},                                // equal factors: no product is formed
        {101, 200, 200, 100, 50, 100},                               // 50.5 rounds to even
        {103, 200, 200, 100, 52, 100},                               // 51.5 rounds to even
        {300, 100, 100, 40, 100, 33},  {100, 50, 300, 300, 100, 50}, // never enlarges
        {100, 50, 100, 50, 100, 50},   {100, 50, -5, 100, 0, 0},     // a negative client side counts as 0
    };
    for (const Case& c : cases) {
        const auto rw = static_cast<uint16_t>(c.rw), rh = static_cast<uint16_t>(c.rh);
        // The flags are stretch, then proportional.
        EXPECT_EQ(DisplayWidth(rw, rh, c.cw, c.ch, false, true), c.dw)
            << c.rw << " x " << c.rh << " in " << c.cw << " x " << c.ch;
        EXPECT_EQ(DisplayHeight(rw, rh, c.cw, c.ch, false, true), c.dh)
            << c.rw << " x " << c.rh << " in " << c.cw << " x " << c.ch;
    }
}

TEST(DisplaySize, StretchTakesTheClientAndNeitherFlagKeepsTheTurnedSize)
{
    EXPECT_EQ(DisplayWidth(200, 100, 50, 50, false, false), 200);
    EXPECT_EQ(DisplayHeight(200, 100, 50, 50, false, false), 100);
    // Stretch wins whatever the proportional flag says, and unlike proportional it also enlarges.
    for (bool proportional : {false, true}) {
        EXPECT_EQ(DisplayWidth(200, 100, 50, 50, true, proportional), 50);
        EXPECT_EQ(DisplayHeight(200, 100, 50, 70, true, proportional), 70);
        EXPECT_EQ(DisplayWidth(10, 10, 300, 20, true, proportional), 300);
    }
    // Client sides are 16-bit like every size: negative counts as 0, larger clamps.
    EXPECT_EQ(DisplayWidth(10, 10, -3, 5, true, false), 0);
    // Cut to 16 bits, 70000 would wrap to 4464.
    EXPECT_EQ(DisplayHeight(10, 10, 5, 70000, true, false), 65535);
}

} // namespace
