#include "SoftExtended.h"

#include <bit>
#include <utility>
#include <cmath>
#include <limits>

namespace Vorlane {

namespace Detail {

Wide MultiplyWidePortable(uint64_t a, uint64_t b)
{
    const uint64_t aLo = a & 0xFFFFFFFFu, aHi = a >> 32;
    const uint64_t bLo = b & 0xFFFFFFFFu, bHi = b >> 32;
    const uint64_t ll = aLo * bLo;
    const uint64_t lh = aLo * bHi;
    const uint64_t hl = aHi * bLo;
    const uint64_t hh = aHi * bHi;
    const uint64_t middle = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
    Wide r;
    r.Lo = (middle << 32) | (ll & 0xFFFFFFFFu);
    r.Hi = hh + (lh >> 32) + (hl >> 32) + (middle >> 32);
    return r;
}

uint64_t DivideWidePortable(uint64_t hi, uint64_t lo, uint64_t d, uint64_t& remainder)
{
    // One quotient bit a step; the remainder stays below d, so a bit shifted out of it
    // means the shifted remainder is at least 2^64 > d.
    uint64_t q = 0;
    for (int i = 63; i >= 0; --i) {
        const bool carry = hi >> 63;
        hi = (hi << 1) | (lo >> 63);
        lo <<= 1;
        q <<= 1;
        if (carry || hi >= d) {
            hi -= d;
            q |= 1;
        }
    }
    remainder = hi;
    return q;
}

#if defined(__SIZEOF_INT128__)
Wide MultiplyWide(uint64_t a, uint64_t b)
{
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    return {static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p)};
}

uint64_t DivideWide(uint64_t hi, uint64_t lo, uint64_t d, uint64_t& remainder)
{
    const unsigned __int128 n = (static_cast<unsigned __int128>(hi) << 64) | lo;
    remainder = static_cast<uint64_t>(n % d);
    return static_cast<uint64_t>(n / d);
}
#else
Wide MultiplyWide(uint64_t a, uint64_t b)
{
    return MultiplyWidePortable(a, b);
}

uint64_t DivideWide(uint64_t hi, uint64_t lo, uint64_t d, uint64_t& remainder)
{
    return DivideWidePortable(hi, lo, d, remainder);
}
#endif

} // namespace Detail

namespace {

using Detail::Wide;

// m >> n for 0 < n < 128, the bits shifted out folded into sticky.
Wide ShiftRight(Wide m, int n, bool& sticky)
{
    if (n <= 0)
        return m;
    if (n >= 128) {
        sticky = sticky || m.Hi || m.Lo;
        return {};
    }
    if (n >= 64) {
        const int k = n - 64;
        const uint64_t lost = k ? (m.Lo | (m.Hi << (64 - k))) : m.Lo;
        sticky = sticky || lost;
        return {0, k ? m.Hi >> k : m.Hi};
    }
    sticky = sticky || (m.Lo << (64 - n));
    return {m.Hi >> n, (m.Lo >> n) | (m.Hi << (64 - n))};
}

Wide ShiftLeft(Wide m, int n)
{
    if (n <= 0)
        return m;
    if (n >= 64)
        return {m.Lo << (n - 64), 0};
    return {(m.Hi << n) | (m.Lo >> (64 - n)), m.Lo << n};
}

int LeadingZeros(Wide m)
{
    return m.Hi ? std::countl_zero(m.Hi) : 64 + std::countl_zero(m.Lo);
}

} // namespace

SoftExtended Detail::RoundWide(bool negative, int exponent, Wide m, bool sticky)
{
    const int shift = LeadingZeros(m);
    m = ShiftLeft(m, shift);
    exponent -= shift;
    uint64_t significand = m.Hi;
    constexpr uint64_t kHalf = uint64_t(1) << 63;
    const bool up = m.Lo > kHalf || (m.Lo == kHalf && (sticky || (significand & 1)));
    if (up && ++significand == 0) {
        significand = kHalf;
        ++exponent;
    }
    return SoftExtended::FromParts(negative, exponent, significand);
}

namespace {

// significand >> shift rounded to nearest, ties to even (shift 0..127); exact zero
// when everything is shifted out below the half.
uint64_t RoundShift(uint64_t significand, int shift)
{
    if (shift <= 0)
        return significand;
    if (shift > 64)
        return 0; // below a quarter of the unit
    const uint64_t kept = shift == 64 ? 0 : significand >> shift;
    const uint64_t rest = shift == 64 ? significand : significand & ((uint64_t(1) << shift) - 1);
    const uint64_t half = uint64_t(1) << (shift - 1);
    const bool up = rest > half || (rest == half && (kept & 1));
    return kept + (up ? 1 : 0);
}

// The value to a binary format with the given significand bits and least normal
// exponent, as a double holding exactly the rounded value (the caller's format holds it).
double ToBinary(const SoftExtended& x, int bits, int minExponent, int maxExponent)
{
    switch (x.Class()) {
    case SoftExtended::Kind::Zero: return x.Negative() ? -0.0 : 0.0;
    case SoftExtended::Kind::Infinite:
        return x.Negative() ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    case SoftExtended::Kind::NaN: return std::numeric_limits<double>::quiet_NaN();
    case SoftExtended::Kind::Finite: break;
    }
    const int e = x.Exponent();
    // Below the least normal exponent the format keeps fewer bits (subnormals).
    const int keep = e >= minExponent ? bits : bits - (minExponent - e);
    const uint64_t kept = RoundShift(x.Significand(), 64 - keep);
    // kept * 2^(e - keep + 1): exact in the target, and in a double (kept < 2^54).
    double value = std::ldexp(static_cast<double>(kept), e - keep + 1);
    if (std::fabs(value) >= std::ldexp(1.0, maxExponent + 1))
        value = std::numeric_limits<double>::infinity();
    return x.Negative() ? -value : value;
}

bool IsNaN(const SoftExtended& x)
{
    return x.Class() == SoftExtended::Kind::NaN;
}

// Adds magnitudes when the signs agree and subtracts them otherwise.
SoftExtended AddFinite(const SoftExtended& a, const SoftExtended& b, bool bNegative)
{
    const SoftExtended* big = &a;
    const SoftExtended* small = &b;
    bool bigNegative = a.Negative();
    bool smallNegative = bNegative;
    if (b.Exponent() > a.Exponent() || (b.Exponent() == a.Exponent() && b.Significand() > a.Significand())) {
        std::swap(big, small);
        std::swap(bigNegative, smallNegative);
    }
    const Wide x{big->Significand(), 0};
    bool sticky = false;
    // Shifting past the wide window leaves only the sticky trace: both 64 bits of room
    // below the result and the sticky bit stay below the rounding position.
    const long long distance = static_cast<long long>(big->Exponent()) - small->Exponent();
    const Wide y = ShiftRight({small->Significand(), 0}, distance > 200 ? 200 : static_cast<int>(distance), sticky);
    const int exponent = big->Exponent();
    if (bigNegative == smallNegative) {
        Wide sum{x.Hi + y.Hi, x.Lo + y.Lo};
        const uint64_t low = sum.Lo < x.Lo ? 1 : 0;
        sum.Hi += low;
        const bool carry = sum.Hi < x.Hi || (low && sum.Hi == x.Hi);
        if (carry) { // carried out of the top: one more bit
            bool lost = sticky;
            sum = ShiftRight(sum, 1, lost);
            sum.Hi |= uint64_t(1) << 63;
            return Detail::RoundWide(bigNegative, exponent + 1, sum, lost);
        }
        return Detail::RoundWide(bigNegative, exponent, sum, sticky);
    }
    // x - y, with the sticky trace taken as a part of a unit below y's last bit: the
    // difference lies strictly between (x - y - 1) and (x - y).
    Wide diff{x.Hi - y.Hi, x.Lo - y.Lo};
    if (x.Lo < y.Lo)
        --diff.Hi;
    if (sticky) {
        if (diff.Lo-- == 0)
            --diff.Hi;
    }
    if (!diff.Hi && !diff.Lo)
        return SoftExtended(); // exact cancellation gives +0 when rounding to nearest
    return Detail::RoundWide(bigNegative, exponent, diff, sticky);
}

} // namespace

SoftExtended::SoftExtended(long long value)
{
    if (value == 0)
        return;
    const bool negative = value < 0;
    const uint64_t magnitude = negative ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const int shift = std::countl_zero(magnitude);
    *this = FromParts(negative, 63 - shift, magnitude << shift);
}

SoftExtended::SoftExtended(unsigned long long value)
{
    if (value == 0)
        return;
    const int shift = std::countl_zero(static_cast<uint64_t>(value));
    *this = FromParts(false, 63 - shift, static_cast<uint64_t>(value) << shift);
}

SoftExtended::SoftExtended(double value)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const bool negative = bits >> 63;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    if (biased == 0x7FF) {
        *this = fraction ? QuietNaN() : Infinity(negative);
        return;
    }
    if (biased == 0 && fraction == 0) {
        FNegative = negative;
        return;
    }
    // A subnormal has no hidden bit and the least exponent.
    const uint64_t significand = biased ? (fraction | (uint64_t(1) << 52)) : fraction;
    const int exponent = (biased ? biased : 1) - 1023;
    const int shift = std::countl_zero(significand);
    *this = FromParts(negative, exponent + (11 - shift), significand << shift);
}

SoftExtended SoftExtended::Infinity(bool negative)
{
    SoftExtended x;
    x.FKind = Kind::Infinite;
    x.FNegative = negative;
    return x;
}

SoftExtended SoftExtended::QuietNaN()
{
    SoftExtended x;
    x.FKind = Kind::NaN;
    return x;
}

SoftExtended::operator float() const
{
    if (FKind == Kind::NaN)
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(ToBinary(*this, 24, -126, 127)); // exact narrowing
}

SoftExtended::operator double() const
{
    return ToBinary(*this, 53, -1022, 1023);
}

SoftExtended operator+(const SoftExtended& a, const SoftExtended& b)
{
    using K = SoftExtended::Kind;
    if (IsNaN(a) || IsNaN(b))
        return SoftExtended::QuietNaN();
    if (a.Class() == K::Infinite || b.Class() == K::Infinite) {
        if (a.Class() == K::Infinite && b.Class() == K::Infinite && a.Negative() != b.Negative())
            return SoftExtended::QuietNaN();
        return a.Class() == K::Infinite ? a : b;
    }
    if (a.Class() == K::Zero) {
        if (b.Class() == K::Zero)
            return SoftExtended::FromParts(a.Negative() && b.Negative(), 0, 0);
        return b;
    }
    if (b.Class() == K::Zero)
        return a;
    return AddFinite(a, b, b.Negative());
}

SoftExtended operator-(const SoftExtended& a, const SoftExtended& b)
{
    return a + (-b);
}

SoftExtended operator*(const SoftExtended& a, const SoftExtended& b)
{
    using K = SoftExtended::Kind;
    const bool negative = a.Negative() != b.Negative();
    if (IsNaN(a) || IsNaN(b))
        return SoftExtended::QuietNaN();
    if (a.Class() == K::Infinite || b.Class() == K::Infinite) {
        if (a.Class() == K::Zero || b.Class() == K::Zero)
            return SoftExtended::QuietNaN();
        return SoftExtended::Infinity(negative);
    }
    if (a.Class() == K::Zero || b.Class() == K::Zero)
        return SoftExtended::FromParts(negative, 0, 0);
    const Wide p = Detail::MultiplyWide(a.Significand(), b.Significand());
    // (sa 2^(ea-63)) (sb 2^(eb-63)) = p 2^(ea+eb+1-127)
    return Detail::RoundWide(negative, a.Exponent() + b.Exponent() + 1, p, false);
}

SoftExtended operator/(const SoftExtended& a, const SoftExtended& b)
{
    using K = SoftExtended::Kind;
    const bool negative = a.Negative() != b.Negative();
    if (IsNaN(a) || IsNaN(b))
        return SoftExtended::QuietNaN();
    if (a.Class() == K::Infinite)
        return b.Class() == K::Infinite ? SoftExtended::QuietNaN() : SoftExtended::Infinity(negative);
    if (b.Class() == K::Infinite)
        return SoftExtended::FromParts(negative, 0, 0);
    if (b.Class() == K::Zero)
        return a.Class() == K::Zero ? SoftExtended::QuietNaN() : SoftExtended::Infinity(negative);
    if (a.Class() == K::Zero)
        return SoftExtended::FromParts(negative, 0, 0);
    // Long division to 128 quotient bits (plus a leading one when sa >= sb), the
    // remainder kept as the sticky trace.
    const uint64_t d = b.Significand();
    uint64_t r = a.Significand();
    const bool leading = r >= d;
    if (leading)
        r -= d;
    uint64_t r1 = 0, r2 = 0;
    const uint64_t q1 = Detail::DivideWide(r, 0, d, r1);
    const uint64_t q2 = Detail::DivideWide(r1, 0, d, r2);
    bool sticky = r2 != 0;
    // sa / sb = (leading 2^128 + q1 2^64 + q2 + rest) 2^-128
    const int exponent = a.Exponent() - b.Exponent();
    Wide q{q1, q2};
    if (leading) {
        q = ShiftRight(q, 1, sticky);
        q.Hi |= uint64_t(1) << 63;
        return Detail::RoundWide(negative, exponent, q, sticky);
    }
    return Detail::RoundWide(negative, exponent - 1, q, sticky);
}

bool operator==(const SoftExtended& a, const SoftExtended& b)
{
    using K = SoftExtended::Kind;
    if (IsNaN(a) || IsNaN(b))
        return false;
    if (a.Class() == K::Zero || b.Class() == K::Zero)
        return a.Class() == b.Class();
    return a.Class() == b.Class() && a.Negative() == b.Negative() && a.Exponent() == b.Exponent()
        && a.Significand() == b.Significand();
}

long RoundToInt(const SoftExtended& x)
{
    if (x.Class() != SoftExtended::Kind::Finite)
        return x.Class() == SoftExtended::Kind::Zero ? 0 : std::numeric_limits<long>::min();
    if (x.Exponent() >= std::numeric_limits<long>::digits) // out of range (long may be 32 bits)
        return std::numeric_limits<long>::min();
    const uint64_t magnitude = x.Exponent() < -1 ? 0 : RoundShift(x.Significand(), 63 - x.Exponent());
    return x.Negative() ? -static_cast<long>(magnitude) : static_cast<long>(magnitude);
}

SoftExtended Abs(const SoftExtended& x)
{
    return x.Negative() ? -x : x;
}

} // namespace Vorlane
