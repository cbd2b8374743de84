// The value grammar of the options and the demo handler's arithmetic, tested directly.
// What the binary does with a wrong use as a whole is in RenderCommandTest.

#include "CommandLine.h"
#include "MappingHandlers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

using namespace VorlaneCli;

TEST(AngleText, AcceptsFiniteDecimalsWithPointOnly)
{
    const struct {
        const char* Text;
        double Value;
    } accepted[] = {
        {"0", 0.0},       {"-90", -90.0},  {"+45", 45.0}, {"725.5", 725.5}, {".5", 0.5},     {"5.", 5.0},
        {"1e3", 1000.0},  {"1E-3", 0.001}, {"-0", -0.0},  {"359.5", 359.5}, {"1e-400", 0.0}, // underflows to a finite value
        {"1e308", 1e308},
    };
    for (const auto& row : accepted) {
        const std::optional<double> angle = ParseAngle(row.Text);
        // An ASSERT ends the test here on a refused text, because the next line dereferences the
        // optional.
        ASSERT_TRUE(angle.has_value()) << row.Text;
        // The comparison is exact, with no tolerance. As -0.0 equals 0.0, either zero satisfies
        // the "-0" row.
        EXPECT_EQ(*angle, row.Value) << row.Text;
    }

    // Overflow is refused while underflow is accepted: 1e400 has no finite double, whereas 1e-400
    // above reads as 0. The last entry is a digit outside ASCII.
    const char* rejected[] = {"",   "abc", "1,5",   "nan", "NaN", "inf", "-inf", "infinity", "1e400", "-1e999", "0x10",
                              " 5", "5 ",  "1.2.3", "e5",  "--5", "5e",  "5e+",  ".",        "+",     "1_000",  "٣"};
    for (const char* text : rejected)
        EXPECT_FALSE(ParseAngle(text).has_value()) << '"' << text << '"';
}

TEST(AngleText, ReadsTheSameUnderACommaLocale)
{
    // A process locale with a decimal comma must not change how an angle reads.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because a later setlocale call may overwrite the storage the returned
    // pointer refers to.
    const std::string saved = previous ? previous : "C";
    // The second locale is tried only if the first is missing. A failed setlocale changes nothing,
    // so the skip has nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    const std::optional<double> point = ParseAngle("22.5");
    const std::optional<double> comma = ParseAngle("22,5");
    // Restored before the first assertion: a failing ASSERT returns at once and would leave the
    // comma locale set for later tests in this process.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_TRUE(point.has_value());
    EXPECT_EQ(*point, 22.5);
    EXPECT_FALSE(comma.has_value());
}

TEST(SizeText, TakesWholeSidesFromOneTo65535)
{
    // Either case of x separates the sides, and leading zeros stay decimal: "007x08" is 7 by 8,
    // though 08 would be invalid as octal.
    const struct {
        const char* Text;
        int Width, Height;
    } accepted[]
        = {{"1x1", 1, 1}, {"4x3", 4, 3}, {"65535x65535", 65535, 65535}, {"640X480", 640, 480}, {"007x08", 7, 8}};
    for (const auto& row : accepted) {
        const std::optional<ClientSize> size = ParseClientSize(row.Text);
        ASSERT_TRUE(size.has_value()) << row.Text;
        EXPECT_EQ(size->Width, row.Width) << row.Text;
        EXPECT_EQ(size->Height, row.Height) << row.Text;
    }
    // Both sides are checked at both limits, 0 and 65536, and 99999999999 does not even fit a
    // 32-bit int.
    const char* rejected[] = {"",      "4",     "x4",   "4x",      "0x4",     "4x0",
                              "-4x4",  "4x-4",  "+4x4", "65536x1", "1x65536", "99999999999x1",
                              "4x4x4", "4.0x4", " 4x4", "4x4 ",    "4*4",     "axb"};
    for (const char* text : rejected)
        EXPECT_FALSE(ParseClientSize(text).has_value()) << '"' << text << '"';
}

TEST(ColorText, TakesHashAndSixHexDigitsRedFirst)
{
    EXPECT_EQ(ParseColor("#FF0000"), 0x0000FFu); // red lands in the low byte
    EXPECT_EQ(ParseColor("#00ff00"), 0x00FF00u);
    EXPECT_EQ(ParseColor("#0000Ff"), 0xFF0000u);
    // Three different bytes pin the whole order: red 0x12 lands lowest, green 0x34 in the middle,
    // blue 0x56 on top.
    EXPECT_EQ(ParseColor("#123456"), 0x563412u);
    // "#GG0000", "# FF000" and "#FF 000" have the right length of seven characters, so each digit
    // must be checked too.
    const char* rejected[]
        = {"", "#", "FF0000", "#FFF", "#FF00000", "#GG0000", "red", "0xFF0000", "# FF000", "#FF 000"};
    for (const char* text : rejected)
        EXPECT_FALSE(ParseColor(text).has_value()) << '"' << text << '"';
}

TEST(DemoMapping, DividesTheColumnByFiveRowsOverHeightPlusOne)
{
    // The 5 / 3 row needs a fractional quotient: integer division would give 1 / (1 + 1) = 0.5
    // instead of 0.375.
    const struct {
        uint16_t AU, AV;
        int Height;
        float AX;
    } rows[] = {
        {37, 0, 425, 37.0f},                            // the top row maps one to one
        {40, 85, 425, 20.0f},                           // a fifth of the height down: half
        {3, 1, 5, 1.5f},                                // 5 / 5 + 1 = 2
        {3, 2, 5, 1.0f},                                // 10 / 5 + 1 = 3
        {1, 1, 3, 0.375f},                              // 1 / (5 / 3 + 1) = 3 / 8
        {0, 9, 7, 0.0f},      {1, 7, 3, 0x1.435e5p-4f}, // 1 / (35 / 3 + 1) = 3 / 38, the float nearest to it
    };
    for (const auto& row : rows) {
        // Starts at a value no row expects, so a handler that leaves AX unwritten fails even the
        // row expecting 0.
        float AX = -123.0f;
        DemoMapping(row.AU, row.AV, row.Height, AX);
        EXPECT_EQ(AX, row.AX) << "AU " << row.AU << " AV " << row.AV << " height " << row.Height;
    }
}
