#pragma once

// The one type for values the kernels keep in extended precision: a 64-bit significand,
// every operation rounded to nearest with ties to even.
//
// Where the compiler's long double is the x87 format (gcc and clang on x86) Extended is
// long double and costs nothing. Elsewhere, and on any machine built with
// VORLANE_SOFT_EXTENDED, it is SoftExtended, the x87 format's arithmetic done in
// integers: a double long double (MSVC, Apple silicon) loses bits, and even a wider one
// (the quad of aarch64 Linux) rounds elsewhere and so gives other pixels now and then. Kernels write the operations below by these names, so
// the same text compiles to either form.
//
// Sine and cosine are the software form's in both: the correctly rounded value, the one
// result that depends on the format alone. The C library's sinl and cosl miss it in a few
// per cent of angles, and where such a miss moves a float rounding a pixel moves with it.

#include <cfloat>
#include <cmath>
#include <numbers>

#include "SoftExtended.h"

#if defined(VORLANE_SOFT_EXTENDED) || LDBL_MANT_DIG != 64
#define VORLANE_EXTENDED_IS_SOFT 1
#else
#define VORLANE_EXTENDED_IS_SOFT 0
#endif

namespace Vorlane {

#if VORLANE_EXTENDED_IS_SOFT

using Extended = SoftExtended;
inline constexpr Extended kExtendedPi = kSoftPi;

#else

using Extended = long double;
inline constexpr Extended kExtendedPi = std::numbers::pi_v<long double>;

// To the nearest integer, ties to even, in the default rounding mode.
inline long RoundToInt(Extended x)
{
    return std::lrint(x);
}

inline Extended Abs(Extended x)
{
    return std::fabs(x);
}

// Sine and cosine correctly rounded (ExtendedTrig.cpp), not the C library's.
Extended Sin(Extended x);
Extended Cos(Extended x);

#endif

} // namespace Vorlane
