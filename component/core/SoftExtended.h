#pragma once

// The x87 extended format's arithmetic done in integers, for the machines whose long
// double is not that format (the double of MSVC and Apple silicon, the quad of aarch64
// Linux): a 64-bit significand with its leading bit explicit, every operation rounded
// once to nearest with ties to even, exactly as the x87 unit rounds at its default
// precision. A value keeps the same bits whatever the machine, so the kernels give the
// same pixels everywhere.
//
// The exponent is a plain int, so the range is wider than the x87 format's 15 bits: no
// value overflows or goes subnormal in extended. The kernels' values (products and
// quotients of floats, doubles and 16-bit sizes) stay far inside the x87 range, where
// the two agree bit for bit.

#include <cstdint>

namespace Vorlane {

namespace Detail {

// An unsigned 128-bit number in two halves; portable, with the compiler's own type
// doing the two heavy steps where it has one.
struct Wide {
    uint64_t Hi = 0;
    uint64_t Lo = 0;
};

Wide MultiplyWide(uint64_t a, uint64_t b);
// (hi * 2^64 + lo) / d for hi < d: the quotient fits 64 bits.
uint64_t DivideWide(uint64_t hi, uint64_t lo, uint64_t d, uint64_t& remainder);
// The same two steps written with 64-bit integers only (what a compiler without a
// 128-bit type runs); kept callable so a test can hold them to the fast forms.
Wide MultiplyWidePortable(uint64_t a, uint64_t b);
uint64_t DivideWidePortable(uint64_t hi, uint64_t lo, uint64_t d, uint64_t& remainder);

} // namespace Detail

class SoftExtended;

namespace Detail {
// sign * (m + a part of one unit when sticky) * 2^(exponent - 127) rounded once to 64
// bits, to nearest with ties to even; m must not be 0.
SoftExtended RoundWide(bool negative, int exponent, Wide m, bool sticky);
} // namespace Detail

class SoftExtended
{
public:
    enum class Kind : uint8_t { Zero, Finite, Infinite, NaN };

    constexpr SoftExtended() = default; // +0
    SoftExtended(int value) : SoftExtended(static_cast<long long>(value)) {}
    SoftExtended(unsigned value) : SoftExtended(static_cast<unsigned long long>(value)) {}
    SoftExtended(long value) : SoftExtended(static_cast<long long>(value)) {}
    SoftExtended(unsigned long value) : SoftExtended(static_cast<unsigned long long>(value)) {}
    SoftExtended(long long value);
    SoftExtended(unsigned long long value);
    SoftExtended(float value) : SoftExtended(static_cast<double>(value)) {} // exact
    SoftExtended(double value);

    // sign * significand * 2^(exponent - 63); a non-zero significand must have bit 63 set.
    static constexpr SoftExtended FromParts(bool negative, int exponent, uint64_t significand)
    {
        SoftExtended x;
        x.FNegative = negative;
        x.FExponent = exponent;
        x.FSignificand = significand;
        x.FKind = significand ? Kind::Finite : Kind::Zero;
        return x;
    }
    static SoftExtended Infinity(bool negative);
    static SoftExtended QuietNaN();

    // Each rounds once to nearest, ties to even, subnormals and overflow included.
    explicit operator float() const;
    explicit operator double() const;

    Kind Class() const { return FKind; }
    bool Negative() const { return FNegative; }
    int Exponent() const { return FExponent; }
    uint64_t Significand() const { return FSignificand; }

    friend SoftExtended operator+(const SoftExtended& a, const SoftExtended& b);
    friend SoftExtended operator-(const SoftExtended& a, const SoftExtended& b);
    friend SoftExtended operator*(const SoftExtended& a, const SoftExtended& b);
    friend SoftExtended operator/(const SoftExtended& a, const SoftExtended& b);
    friend SoftExtended operator-(const SoftExtended& a)
    {
        SoftExtended r = a;
        r.FNegative = !r.FNegative;
        return r;
    }
    SoftExtended& operator+=(const SoftExtended& b) { return *this = *this + b; }
    SoftExtended& operator-=(const SoftExtended& b) { return *this = *this - b; }
    SoftExtended& operator*=(const SoftExtended& b) { return *this = *this * b; }
    SoftExtended& operator/=(const SoftExtended& b) { return *this = *this / b; }

    // IEEE equality: a NaN equals nothing, +0 equals -0.
    friend bool operator==(const SoftExtended& a, const SoftExtended& b);

private:
    bool FNegative = false;
    Kind FKind = Kind::Zero;
    int FExponent = 0;
    uint64_t FSignificand = 0;
};

// To the nearest integer, ties to even (what lrint gives in the default mode); the
// caller keeps the value within the range of long.
long RoundToInt(const SoftExtended& x);
SoftExtended Abs(const SoftExtended& x);
// Sine and cosine correctly rounded to nearest: the core's one sine and cosine, the native
// long double's included (see SoftExtendedTrig.cpp).
SoftExtended Sin(const SoftExtended& x);
SoftExtended Cos(const SoftExtended& x);

// pi rounded to 64 bits, as the x87 unit and the compiler's long double constant hold it.
inline constexpr SoftExtended kSoftPi = SoftExtended::FromParts(false, 1, 0xC90FDAA22168C235ull);

} // namespace Vorlane
