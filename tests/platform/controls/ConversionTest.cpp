/*
 * Checks the conversion of floating-point numbers to text and back, mostly from tables whose rows
 * hold an input, a decimal separator and the exact result. The loops use EXPECT checks, so a
 * failing row is reported and the remaining rows still run. The last two tests leave the separator
 * out and so depend on the locale.
 */
#include "Conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Vorlane;

namespace {

// No row with a valid number expects this value, so a refused text cannot pass for a parsed one.
constexpr long double Def = -777.0L;

// An Expected equal to Def marks text that must be refused. Results are compared exactly, so the
// literals need their L suffix: a plain 0.1 is rounded to double first and differs where long
// double is wider.
struct TParseCase {
    const char* Text;
    const char* Separator;
    long double Expected;
};

// Expected values are the nearest extended-precision numbers, written as literals.
const TParseCase ParseCases[] = {
    {"45", ".", 45.0L},
    {"0.0", ".", 0.0L},
    {"405", ".", 405.0L},
    {"  1.5\t", ".", 1.5L},
    {"+3", ".", 3.0L},
    {"-2.5e3", ".", -2500.0L},
    {"1E-5", ".", 1e-5L},
    {"0.1", ".", 0.1L},
    {"3.14159265358979323846", ".", 3.14159265358979323846L},
    {".5", ".", 0.5L},
    {"7.", ".", 7.0L},
    {"1e-5000", ".", 0.0L}, // below the smallest number: zero
    {"1,5", ",", 1.5L},
    {"-0,25E2", ",", -25.0L},
    // Not numbers: the default.
    {"", ".", Def},
    {"   ", ".", Def},
    {"abc", ".", Def},
    {"45abc", ".", Def},
    {"4 5", ".", Def},
    {".", ".", Def},
    {"-", ".", Def},
    {"1e", ".", Def},
    {"1e+", ".", Def},
    {"e5", ".", Def},
    {"1.5.2", ".", Def},
    {"--1", ".", Def},
    {"0x10", ".", Def},
    {"inf", ".", Def},
    {"nan", ".", Def},
    {"1e5000", ".", Def}, // beyond extended precision
    {"1,5", ".", Def},    // another locale's separator
    {"1.5", ",", Def},
    {"1,000", ".", Def}, // no thousands separators
};

struct TFormatCase {
    long double Value;
    const char* Separator;
    const char* Expected;
};

const TFormatCase FormatCases[] = {
    {0.0L, ".", "0"},
    {-0.0L, ".", "0"},
    {1.0L, ".", "1"},
    {5.0L, ".", "5"},
    {365.0L, ".", "365"},
    {0.5L, ".", "0.5"},
    {-12.75L, ".", "-12.75"},
    {0.1L, ".", "0.1"},
    {static_cast<long double>(0.1), ".", "0.1"}, // a double's 0.1, 17 digits off, rounds back
    {1.0L / 3.0L, ".", "0.333333333333333"},
    {2.0L / 3.0L, ".", "0.666666666666667"},
    {999999999999999.0L, ".", "999999999999999"},
    {1e15L, ".", "1E15"},
    {123456789012345678.0L, ".", "1.23456789012346E17"},
    {9999999999999995.0L, ".", "1E16"}, // rounds up into the next decade
    {1e20L, ".", "1E20"},
    {-1e20L, ".", "-1E20"},
    {0.0001L, ".", "0.0001"},
    {0.00012345L, ".", "0.00012345"},
    {0.00001L, ".", "1E-5"},
    {1.5e-7L, ".", "1.5E-7"},
    {-1e-10L, ".", "-1E-10"},
    {1.5L, ",", "1,5"},
    {1.5e-7L, ",", "1,5E-7"},
    {std::numeric_limits<long double>::infinity(), ".", "INF"},
    {-std::numeric_limits<long double>::infinity(), ".", "-INF"},
    {std::numeric_limits<long double>::quiet_NaN(), ".", "NAN"},
};

} // namespace

TEST(Conversion, StrToFloatDefReadsNumbersOrGivesDefault)
{
    for (const TParseCase& c : ParseCases) {
        const long double got = StrToFloatDef(QString::fromLatin1(c.Text), Def, QString::fromLatin1(c.Separator));
        EXPECT_EQ(got, c.Expected) << "text \"" << c.Text << "\" with separator '" << c.Separator << "'";
    }
}

TEST(Conversion, FloatToStrGeneralFormat15Digits)
{
    for (const TFormatCase& c : FormatCases) {
        const QString got = FloatToStr(c.Value, QString::fromLatin1(c.Separator));
        // The cast to double affects only the failure message; the conversion gets the full value.
        EXPECT_EQ(got.toStdString(), c.Expected) << "value " << static_cast<double>(c.Value);
    }
}

TEST(Conversion, SystemLocaleSeparatorIsUsed)
{
    // The tests run with the C locale, whose separator is '.'.
    EXPECT_EQ(StrToFloatDef(QStringLiteral("2.5"), Def), 2.5L);
    EXPECT_EQ(FloatToStr(2.5L).toStdString(), "2.5");
}

TEST(Conversion, DemoAnglesRoundTrip)
{
    // The angle field shows the angle as written and reads it back unchanged.
    double angle = 0;
    for (int i = 0; i < 100; ++i) {
        // The sum passes through 5, 10 and so on up to 500. These whole numbers are exact in
        // double, so the comparison needs no tolerance.
        angle = static_cast<double>(static_cast<long double>(angle) + 5.0f);
        // The default of -1 is never an angle in this loop, so a failed read cannot pass.
        EXPECT_EQ(static_cast<double>(StrToFloatDef(FloatToStr(angle), -1)), angle);
    }
    EXPECT_EQ(FloatToStr(angle).toStdString(), "500");
}
