// Sine and cosine of a software extended value, correctly rounded.
//
// What the kernels need: sin A and cos A of an angle A that is a double (the control's
// AngleRadians, 0 to 2 pi) in extended precision. The one value that depends on the format
// alone is the exact sine rounded once to 64 bits, so that is what this gives, on every
// machine and for the native long double too (ExtendedTrig.cpp). The series below carries
// about 120 correct bits, so only a result within 2^-56 of an ulp of a rounding boundary
// could round otherwise. The x86-64 C library's sinl and cosl, which the native build used
// to call, are accurate to within an ulp but give the 64-bit neighbour in about 2.4 % of the
// angles in 0..2pi; where that neighbour lies across a float midpoint the float sine of the
// resamplers changed, and with it pixels (ExtendedTest keeps such angles).
//
// The argument is reduced by n pi/2 with pi/2 to 256 bits, so the reduced angle keeps
// full precision even next to a multiple of pi/2; the range is |A| < 2^62 (a NaN beyond:
// the control's angles never come near it).

#include "SoftExtended.h"

#include <bit>
#include <utility>

namespace Vorlane {

namespace {

using Detail::Wide;

// sign * m * 2^(exponent - 127) with bit 127 of m set, or zero. Every step truncates,
// at 2^-127 of the result, far below the 2^-64 the results are rounded to.
struct Big {
    bool Negative = false;
    int Exponent = 0;
    Wide M;
};

bool IsZero(const Big& a)
{
    return !a.M.Hi && !a.M.Lo;
}

Big Normalized(bool negative, int exponent, Wide m)
{
    if (!m.Hi && !m.Lo)
        return {};
    const int shift = m.Hi ? std::countl_zero(m.Hi) : 64 + std::countl_zero(m.Lo);
    if (shift >= 64)
        m = {m.Lo << (shift - 64), 0};
    else if (shift > 0)
        m = {(m.Hi << shift) | (m.Lo >> (64 - shift)), m.Lo << shift};
    return {negative, exponent - shift, m};
}

Wide ShiftDown(Wide m, long long n)
{
    if (n <= 0)
        return m;
    if (n >= 128)
        return {};
    if (n >= 64)
        return {0, m.Hi >> (n - 64)};
    return {m.Hi >> n, (m.Lo >> n) | (m.Hi << (64 - n))};
}

Big Add(const Big& a, const Big& b)
{
    if (IsZero(a))
        return b;
    if (IsZero(b))
        return a;
    const Big* big = &a;
    const Big* small = &b;
    if (b.Exponent > a.Exponent
        || (b.Exponent == a.Exponent && (b.M.Hi > a.M.Hi || (b.M.Hi == a.M.Hi && b.M.Lo > a.M.Lo))))
        std::swap(big, small);
    const Wide y = ShiftDown(small->M, static_cast<long long>(big->Exponent) - small->Exponent);
    const Wide x = big->M;
    if (big->Negative == small->Negative) {
        Wide sum{x.Hi + y.Hi, x.Lo + y.Lo};
        const uint64_t low = sum.Lo < x.Lo ? 1 : 0;
        sum.Hi += low;
        if (sum.Hi < x.Hi || (low && sum.Hi == x.Hi)) {
            sum = ShiftDown(sum, 1);
            sum.Hi |= uint64_t(1) << 63;
            return {big->Negative, big->Exponent + 1, sum};
        }
        return Normalized(big->Negative, big->Exponent, sum);
    }
    Wide diff{x.Hi - y.Hi, x.Lo - y.Lo};
    if (x.Lo < y.Lo)
        --diff.Hi;
    return Normalized(big->Negative, big->Exponent, diff);
}

Big Negated(Big a)
{
    a.Negative = !a.Negative;
    return a;
}

Big Multiply(const Big& a, const Big& b)
{
    if (IsZero(a) || IsZero(b))
        return {};
    const Wide hh = Detail::MultiplyWide(a.M.Hi, b.M.Hi);
    const Wide hl = Detail::MultiplyWide(a.M.Hi, b.M.Lo);
    const Wide lh = Detail::MultiplyWide(a.M.Lo, b.M.Hi);
    const Wide ll = Detail::MultiplyWide(a.M.Lo, b.M.Lo);
    // Bits 64..127 of the 256-bit product, and what they carry upward.
    uint64_t middle = hl.Lo;
    uint64_t carry = 0;
    middle += lh.Lo;
    carry += middle < lh.Lo;
    middle += ll.Hi;
    carry += middle < ll.Hi;
    Wide top = hh;
    auto addLow = [&top](uint64_t v) {
        top.Lo += v;
        top.Hi += top.Lo < v;
    };
    addLow(hl.Hi);
    addLow(lh.Hi);
    addLow(carry);
    // ma mb 2^(ea + eb - 254) ~ top 2^(ea + eb + 1 - 127)
    return Normalized(a.Negative != b.Negative, a.Exponent + b.Exponent + 1, top);
}

Big DivideSmall(const Big& a, uint64_t d)
{
    if (IsZero(a))
        return a;
    uint64_t r0 = 0, r1 = 0, r2 = 0;
    const uint64_t q0 = Detail::DivideWide(0, a.M.Hi, d, r0);
    const uint64_t q1 = Detail::DivideWide(r0, a.M.Lo, d, r1);
    const uint64_t q2 = Detail::DivideWide(r1, 0, d, r2);
    // (q0 2^128 + q1 2^64 + q2) 2^-64 is m / d, and q0 > 0 since m >= 2^127 > d:
    // keep the top 128 bits.
    const int s = std::countl_zero(q0);
    Wide m;
    m.Hi = s ? (q0 << s) | (q1 >> (64 - s)) : q0;
    m.Lo = s ? (q1 << s) | (q2 >> (64 - s)) : q1;
    return {a.Negative, a.Exponent - s, m};
}

Big FromParts(uint64_t hi, uint64_t lo, int exponent)
{
    return Normalized(false, exponent, {hi, lo});
}

// pi/2 in four 64-bit pieces (each piece times n is exact), and 2/pi.
const Big kHalfPi[4] = {FromParts(0xC90FDAA22168C234ull, 0, 0), FromParts(0xC4C6628B80DC1CD1ull, 0, -64),
                        FromParts(0x29024E088A67CC74ull, 0, -128), FromParts(0x020BBEA63B139B22ull, 0, -192)};
const Big kTwoOverPi = FromParts(0xA2F9836E4E441529ull, 0xFC2757D1F534DDC0ull, -1);
const Big kOne = FromParts(uint64_t(1) << 63, 0, 0);
const Big kHalf = FromParts(uint64_t(1) << 63, 0, -1);

Big FromSoft(const SoftExtended& x)
{
    return {x.Negative(), x.Exponent(), {x.Significand(), 0}};
}

// n = the integer nearest |x| 2/pi (halves up), for |x| < 2^62.
uint64_t QuarterTurns(const Big& magnitude)
{
    const Big t = Add(Multiply(magnitude, kTwoOverPi), kHalf);
    if (IsZero(t) || t.Exponent < 0)
        return 0;
    return ShiftDown(t.M, 127 - t.Exponent).Lo;
}

Big Times(uint64_t n, const Big& piece)
{
    const Wide p = Detail::MultiplyWide(n, piece.M.Hi); // the pieces are 64 bits long
    return Normalized(false, piece.Exponent + 64, p);
}

// r = |x| - n pi/2, |r| <= pi/4 (a hair over where n was rounded at a half).
Big Reduced(const Big& magnitude, uint64_t n)
{
    Big r = magnitude;
    if (n == 0)
        return r;
    for (const Big& piece : kHalfPi)
        r = Add(r, Negated(Times(n, piece)));
    return r;
}

// The two series, run until the terms fall below 2^-140.
Big SinSeries(const Big& r)
{
    const Big z = Multiply(r, r);
    Big term = r;
    Big sum = r;
    for (uint64_t k = 1; k < 40; ++k) {
        term = Negated(DivideSmall(Multiply(term, z), (2 * k) * (2 * k + 1)));
        if (IsZero(term) || term.Exponent < r.Exponent - 140)
            break;
        sum = Add(sum, term);
    }
    return sum;
}

Big CosSeries(const Big& r)
{
    const Big z = Multiply(r, r);
    Big term = kOne;
    Big sum = kOne;
    for (uint64_t k = 1; k < 40; ++k) {
        term = Negated(DivideSmall(Multiply(term, z), (2 * k - 1) * (2 * k)));
        if (IsZero(term) || term.Exponent < -140)
            break;
        sum = Add(sum, term);
    }
    return sum;
}

SoftExtended ToSoft(const Big& a)
{
    if (IsZero(a))
        return SoftExtended::FromParts(a.Negative, 0, 0);
    return Detail::RoundWide(a.Negative, a.Exponent, a.M, false);
}

bool Reducible(const SoftExtended& x)
{
    return x.Class() == SoftExtended::Kind::Finite && x.Exponent() < 62;
}

} // namespace

SoftExtended Sin(const SoftExtended& x)
{
    if (x.Class() == SoftExtended::Kind::Zero)
        return x;
    if (!Reducible(x))
        return SoftExtended::QuietNaN();
    const Big magnitude = FromSoft(Abs(x));
    const uint64_t n = QuarterTurns(magnitude);
    const Big r = Reduced(magnitude, n);
    Big s;
    switch (n & 3) {
    case 0: s = SinSeries(r); break;
    case 1: s = CosSeries(r); break;
    case 2: s = Negated(SinSeries(r)); break;
    default: s = Negated(CosSeries(r)); break;
    }
    if (x.Negative())
        s = Negated(s);
    return ToSoft(s);
}

SoftExtended Cos(const SoftExtended& x)
{
    if (x.Class() == SoftExtended::Kind::Zero)
        return SoftExtended(1);
    if (!Reducible(x))
        return SoftExtended::QuietNaN();
    const Big magnitude = FromSoft(Abs(x));
    const uint64_t n = QuarterTurns(magnitude);
    const Big r = Reduced(magnitude, n);
    switch (n & 3) {
    case 0: return ToSoft(CosSeries(r));
    case 1: return ToSoft(Negated(SinSeries(r)));
    case 2: return ToSoft(Negated(CosSeries(r)));
    default: return ToSoft(SinSeries(r));
    }
}

} // namespace Vorlane
