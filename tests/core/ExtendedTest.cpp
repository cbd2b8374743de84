// The software extended form against the x87 unit, operation by operation, on many
// random operands chosen to land on roundings that matter (ties, carries, cancellation,
// subnormal results of the narrowing conversions). Where the machine has no x87 unit
// these comparisons are skipped; the pixel hash (PixelHashTest) still holds the
// software form to the x87 pixels there.

#include "Extended.h"
#include "Geometry.h"
#include "SoftExtended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <sstream>

using namespace Vorlane;

namespace {

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
#define VORLANE_HAVE_X87 1

long double ToNative(const SoftExtended& x)
{
    switch (x.Class()) {
    case SoftExtended::Kind::Zero: return x.Negative() ? -0.0L : 0.0L;
    case SoftExtended::Kind::Infinite: return x.Negative() ? -HUGE_VALL : HUGE_VALL;
    case SoftExtended::Kind::NaN: return NAN;
    case SoftExtended::Kind::Finite: break;
    }
    long double r = 0;
    const uint64_t significand = x.Significand();
    const uint16_t top = static_cast<uint16_t>((x.Negative() ? 0x8000 : 0) | (x.Exponent() + 16383));
    std::memcpy(&r, &significand, 8);
    std::memcpy(reinterpret_cast<char*>(&r) + 8, &top, 2);
    return r;
}

std::string Bits(long double x)
{
    uint64_t significand;
    uint16_t top;
    std::memcpy(&significand, &x, 8);
    std::memcpy(&top, reinterpret_cast<const char*>(&x) + 8, 2);
    std::ostringstream s;
    s << std::hex << top << ":" << significand << " (" << static_cast<double>(x) << ")";
    return s.str();
}

bool SameBits(long double a, long double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, 10) == 0;
}
#endif

// Operands whose significands are often short (so sums and quotients hit exact halves)
// and whose exponents lie close together (so additions round, carry and cancel).
class Operands
{
public:
    explicit Operands(uint64_t seed) : FRng(seed) {}

    SoftExtended Near(int exponent)
    {
        const uint64_t pick = FRng() % 4;
        uint64_t significand = FRng() | (uint64_t(1) << 63);
        if (pick == 0) { // a few bits only
            const uint64_t bits = FRng() | 1;
            significand = bits << (63 - FRng() % 12);
        }
        if (pick == 1) // all ones, or one bit away from a power of two
            significand = FRng() & 1 ? ~uint64_t(0) : (uint64_t(1) << 63) | (FRng() & 1);
        significand |= uint64_t(1) << 63;
        return SoftExtended::FromParts(FRng() & 1, exponent, significand);
    }

    int Exponent(int low, int high) { return low + static_cast<int>(FRng() % uint64_t(high - low + 1)); }
    int Spread() { return FRng() % 8 == 0 ? Exponent(-200, 200) : Exponent(-70, 70); }

private:
    std::mt19937_64 FRng;
};

TEST(SoftExtendedTest, WideStepsWithoutA128BitTypeAgreeWithIt)
{
    std::mt19937_64 rng(5);
    for (int i = 0; i < 200000; ++i) {
        // One draw a statement, so every compiler draws the same cases.
        const uint64_t a = rng(), wideB = rng();
        const uint64_t b = wideB >> (rng() % 64);
        const Detail::Wide fast = Detail::MultiplyWide(a, b);
        const Detail::Wide portable = Detail::MultiplyWidePortable(a, b);
        ASSERT_TRUE(fast.Hi == portable.Hi && fast.Lo == portable.Lo) << a << " * " << b;
        const uint64_t wideD = rng();
        const uint64_t d = (wideD >> (rng() % 64)) | 1;
        const uint64_t hi = rng() % d;
        const uint64_t lo = rng();
        uint64_t r1 = 0, r2 = 0;
        const uint64_t q1 = Detail::DivideWide(hi, lo, d, r1);
        const uint64_t q2 = Detail::DivideWidePortable(hi, lo, d, r2);
        ASSERT_TRUE(q1 == q2 && r1 == r2) << hi << ":" << lo << " / " << d;
    }
}

TEST(SoftExtendedTest, RoundingCornersByHand)
{
    // 1 + 2^-64 is a tie between 1 and 1 + 2^-63: it goes to the even 1.
    const SoftExtended one = 1;
    const SoftExtended tiny = SoftExtended::FromParts(false, -64, uint64_t(1) << 63);
    EXPECT_TRUE(one + tiny == one);
    // (1 + 2^-63) + 2^-64 is a tie again, now going up to the even 1 + 2^-62.
    const SoftExtended odd = SoftExtended::FromParts(false, 0, (uint64_t(1) << 63) | 1);
    EXPECT_TRUE(odd + tiny == SoftExtended::FromParts(false, 0, (uint64_t(1) << 63) | 2));
    // Just over the tie rounds up; a difference landing on a tie goes to even.
    EXPECT_TRUE(one + SoftExtended::FromParts(false, -64, (uint64_t(1) << 63) | 1) == odd);
    EXPECT_TRUE(odd - tiny == one);
    EXPECT_TRUE(one - one == SoftExtended(0) && !(one - one).Negative());
    EXPECT_EQ(RoundToInt(SoftExtended(2.5)), 2);
    EXPECT_EQ(RoundToInt(SoftExtended(3.5)), 4);
    EXPECT_EQ(RoundToInt(SoftExtended(-0.5)), 0);
    EXPECT_EQ(RoundToInt(SoftExtended(127.5)), 128);
    EXPECT_EQ(static_cast<double>(SoftExtended(1) / SoftExtended(3)), 1.0 / 3.0);
    EXPECT_EQ(static_cast<float>(SoftExtended(0x1p-149)), 0x1p-149f);
    EXPECT_EQ(static_cast<float>(SoftExtended(0x1p-150)), 0.0f); // a tie at the least subnormal: to 0
    EXPECT_EQ(static_cast<float>(SoftExtended(0x1.8p-150)), 0x1p-149f);
    EXPECT_TRUE(std::isinf(static_cast<float>(SoftExtended(0x1.ffffffp127))));
    EXPECT_TRUE(std::isnan(static_cast<float>(SoftExtended(0) / SoftExtended(0))));
    EXPECT_TRUE(std::isnan(static_cast<double>(Cos(SoftExtended(HUGE_VAL)))));
}

#ifdef VORLANE_HAVE_X87

TEST(SoftExtendedTest, ArithmeticMatchesTheX87UnitBitForBit)
{
    Operands gen(11);
    for (int i = 0; i < 1000000; ++i) {
        const int e = gen.Exponent(-1000, 1000);
        const SoftExtended a = gen.Near(e);
        const SoftExtended b = gen.Near(e + gen.Spread());
        const long double na = ToNative(a), nb = ToNative(b);
        const struct {
            const char* Name;
            SoftExtended Soft;
            long double Native;
        } ops[] = {{"+", a + b, na + nb}, {"-", a - b, na - nb}, {"*", a * b, na * nb}, {"/", a / b, na / nb}};
        for (const auto& op : ops)
            ASSERT_TRUE(SameBits(ToNative(op.Soft), op.Native))
                << Bits(na) << " " << op.Name << " " << Bits(nb) << ": soft " << Bits(ToNative(op.Soft)) << " x87 "
                << Bits(op.Native);
    }
}

TEST(SoftExtendedTest, ConversionsMatchTheX87Unit)
{
    Operands gen(12);
    std::mt19937_64 rng(13);
    for (int i = 0; i < 1000000; ++i) {
        // Narrowing, across the subnormal and overflow ranges of both formats.
        const SoftExtended d = gen.Near(gen.Exponent(-1110, 1030));
        const SoftExtended f = gen.Near(gen.Exponent(-160, 130));
        const double nd = static_cast<double>(ToNative(d));
        const float nf = static_cast<float>(ToNative(f));
        const double sd = static_cast<double>(d);
        const float sf = static_cast<float>(f);
        ASSERT_EQ(std::memcmp(&nd, &sd, sizeof sd), 0) << Bits(ToNative(d)) << ": soft " << sd << " x87 " << nd;
        ASSERT_EQ(std::memcmp(&nf, &sf, sizeof sf), 0) << Bits(ToNative(f)) << ": soft " << sf << " x87 " << nf;

        // Widening is exact, subnormals included.
        const double wide = std::bit_cast<double>(rng());
        const float narrow = std::bit_cast<float>(static_cast<uint32_t>(rng()));
        ASSERT_TRUE(SameBits(ToNative(SoftExtended(wide)), static_cast<long double>(wide))) << wide;
        ASSERT_TRUE(SameBits(ToNative(SoftExtended(narrow)), static_cast<long double>(narrow))) << narrow;
        const long long wideInteger = static_cast<long long>(rng());
        const long long integer = wideInteger >> (rng() % 64);
        ASSERT_TRUE(SameBits(ToNative(SoftExtended(integer)), static_cast<long double>(integer))) << integer;

        // Rounding to an integer, ties to even, with many exact halves.
        const SoftExtended r = gen.Near(gen.Exponent(-3, 40));
        ASSERT_EQ(RoundToInt(r), std::lrint(ToNative(r))) << Bits(ToNative(r));
    }
}

#if !VORLANE_EXTENDED_IS_SOFT
// The native long double's sine and cosine are the software form's, bit for bit: a double
// angle in 0..2pi (what the kernels take), tiny angles and angles up to 2^30.
TEST(SoftExtendedTest, NativeSineAndCosineAreTheSoftwareForm)
{
    std::mt19937_64 rng(17);
    auto check = [](double a) {
        const long double x = a;
        ASSERT_TRUE(SameBits(Sin(x), ToNative(Sin(SoftExtended(a))))) << "sin " << a;
        ASSERT_TRUE(SameBits(Cos(x), ToNative(Cos(SoftExtended(a))))) << "cos " << a;
        ASSERT_TRUE(SameBits(Sin(-x), ToNative(Sin(SoftExtended(-a))))) << "sin " << -a;
    };
    for (int hundredths = 0; hundredths <= 36000; ++hundredths)
        check(static_cast<double>((std::numbers::pi_v<long double> * (hundredths / 100.0)) / 180.0L));
    for (int i = 0; i < 100000; ++i)
        check(std::ldexp(static_cast<double>(rng() >> 11), -53) * 6.283185307179586);
    for (int i = 0; i < 20000; ++i) {
        const double unit = std::ldexp(static_cast<double>(rng() >> 11), -53);
        const int scale = i % 2 ? -static_cast<int>(rng() % 1000) : static_cast<int>(rng() % 31);
        check(std::ldexp(unit, scale));
    }
    EXPECT_TRUE(SameBits(Sin(0.0L), 0.0L));
    EXPECT_TRUE(SameBits(Sin(-0.0L), -0.0L));
    EXPECT_TRUE(SameBits(Cos(0.0L), 1.0L));
}
#endif

TEST(SoftExtendedTest, PiIsTheLongDoubleConstant)
{
    EXPECT_TRUE(SameBits(ToNative(kSoftPi), std::numbers::pi_v<long double>));
}

#endif

} // namespace

// Angles at which the sine or cosine in extended precision lies so near a float midpoint
// that the x86-64 C library's sinl and cosl (off by one unit of the 64th bit there) gave the
// other float, and so other pixels than the software form. Expected: the exact sine of the
// double AngleRadians rounded to 64 bits, then to float, worked with 300-bit arithmetic.
TEST(ExtendedTest, SineAndCosineAreCorrectlyRoundedWhereTheCLibraryIsNot)
{
    struct Row {
        double Degrees;
        float Sine, Cosine;
    };
    const Row rows[] = {
        {81.66877374236212, 0x1.fa98cap-1f, 0x1.28bef6p-3f},   {94.275786173589253, 0x1.fe9332p-1f, -0x1.3162fep-4f},
        {83.988809794999099, 0x1.fd2f4cp-1f, 0x1.acf1b6p-4f},  {76.66536070932375, 0x1.f2324p-1f, 0x1.d858c2p-3f},
        {185.20783729031166, -0x1.73c9fep-4f, -0x1.fde2fp-1f}, {223.07831023719785, -0x1.5db1d2p-1f, -0x1.75f9bap-1f},
        {81.802679336901605, 0x1.fac4d2p-1f, 0x1.24026p-3f},   {278.92367253884146, -0x1.f9cd7cp-1f, 0x1.3daecep-3f},
        {262.49026037284858, -0x1.fb9bcp-1f, -0x1.0ba9aep-3f}, {95.231991681396465, 0x1.fddde8p-1f, -0x1.758234p-4f},
        {96.173352359161768, 0x1.fd07ecp-1f, -0x1.b878bp-4f},  {183.66995749878035, -0x1.062e5cp-4f, -0x1.fef336p-1f},
        {7.3590210915236289, 0x1.06521cp-3f, 0x1.fbc85ep-1f},
    };
    for (const Row& row : rows) {
        const Extended a = NormalizeAngle(row.Degrees).AngleRadians;
        EXPECT_EQ(static_cast<float>(Sin(a)), row.Sine) << row.Degrees << " degrees";
        EXPECT_EQ(static_cast<float>(Cos(a)), row.Cosine) << row.Degrees << " degrees";
    }
}
