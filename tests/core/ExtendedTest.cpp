// The software extended form against the x87 unit, operation by operation, on many
// random operands chosen to land on roundings that matter (ties, carries, cancellation,
// subnormal results of the narrowing conversions). Where the machine has no x87 unit
// these comparisons are skipped; the pixel hash (PixelHashTest) still holds the
// software form to the x87 pixels there.

#include "Extended.h"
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
    case SoftExtended::Kind::Zero:
        return x.Negative() ? -0.0L : 0.0L;
    case SoftExtended::Kind::Infinite:
        return x.Negative() ? -HUGE_VALL : HUGE_VALL;
    case SoftExtended::Kind::NaN:
        return NAN;
    case SoftExtended::Kind::Finite:
        break;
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
class Operands {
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
                << Bits(na) << " " << op.Name << " " << Bits(nb) << ": soft " << Bits(ToNative(op.Soft))
                << " x87 " << Bits(op.Native);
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

// The kernels take sine and cosine of a double angle in 0..2pi. The C library's sinl
// and cosl are not correctly rounded, the software form is; this measures how often
// they part at 64 bits (never by more than one unit) and that the values the pixels use
// (rounded to float, or box sums W |c| + H |s| rounded to float) never part.
TEST(SoftExtendedTest, SineAndCosineAgainstTheCLibrary)
{
    std::mt19937_64 rng(17);
    long long angles = 0, apart = 0;
    auto check = [&](double a) {
        ++angles;
        const SoftExtended ss = Sin(SoftExtended(a)), sc = Cos(SoftExtended(a));
        const long double ns = sinl(a), nc = cosl(a);
        const long double s = ToNative(ss), c = ToNative(sc);
        apart += (s != ns) + (c != nc);
        ASSERT_LE(std::fabs(s - ns), std::fabs(std::nextafter(ns, 2.0L) - ns)) << "sin " << a;
        ASSERT_LE(std::fabs(c - nc), std::fabs(std::nextafter(nc, 2.0L) - nc)) << "cos " << a;
        ASSERT_EQ(static_cast<float>(s), static_cast<float>(ns)) << "sin " << a;
        ASSERT_EQ(static_cast<float>(c), static_cast<float>(nc)) << "cos " << a;
        const int w = 1 + static_cast<int>(rng() % 65535), h = 1 + static_cast<int>(rng() % 65535);
        ASSERT_EQ(static_cast<float>(w * std::fabs(c) + h * std::fabs(s)),
                  static_cast<float>(w * std::fabs(nc) + h * std::fabs(ns)))
            << a << " " << w << " x " << h;
    };
    for (int hundredths = 0; hundredths <= 36000; ++hundredths)
        check(static_cast<double>((std::numbers::pi_v<long double> * (hundredths / 100.0)) / 180.0L));
    for (int i = 0; i < 300000; ++i)
        check(std::ldexp(static_cast<double>(rng() >> 11), -53) * 6.283185307179586);
    for (int i = 0; i < 40000; ++i) { // tiny angles, and angles up to 2^30
        const double unit = std::ldexp(static_cast<double>(rng() >> 11), -53);
        const int scale = i % 2 ? -static_cast<int>(rng() % 1000) : static_cast<int>(rng() % 31);
        check(std::ldexp(unit, scale));
    }
    std::printf("sinl/cosl and the software form part at 64 bits in %lld of %lld values\n", apart, 2 * angles);
    EXPECT_LT(apart, angles / 10);
}

TEST(SoftExtendedTest, PiIsTheLongDoubleConstant)
{
    EXPECT_TRUE(SameBits(ToNative(kSoftPi), std::numbers::pi_v<long double>));
}

#endif

} // namespace
