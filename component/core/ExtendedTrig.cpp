// Sine and cosine of the native extended type, through the software form: its results are
// correctly rounded, so a build with x87 long double gives the very bits the software build
// and the other processors give. The conversions are exact both ways; the kernels take a
// sine and a cosine once a turn, so the cost of the series does not show.

#include "Extended.h"

#if !VORLANE_EXTENDED_IS_SOFT

#include <cstdint>

namespace Vorlane {

namespace {

SoftExtended ToSoft(long double x)
{
    if (x == 0)
        return SoftExtended::FromParts(std::signbit(x), 0, 0);
    if (std::isnan(x))
        return SoftExtended::QuietNaN();
    if (std::isinf(x))
        return SoftExtended::Infinity(x < 0);
    int exponent = 0;
    const long double fraction = std::frexp(std::fabs(x), &exponent);         // in [1/2, 1)
    const auto significand = static_cast<uint64_t>(std::ldexp(fraction, 64)); // exact: 64 bits
    return SoftExtended::FromParts(x < 0, exponent - 1, significand);
}

long double ToNative(const SoftExtended& x)
{
    switch (x.Class()) {
    case SoftExtended::Kind::Zero: return x.Negative() ? -0.0L : 0.0L;
    case SoftExtended::Kind::Infinite: return x.Negative() ? -HUGE_VALL : HUGE_VALL;
    case SoftExtended::Kind::NaN: return NAN;
    case SoftExtended::Kind::Finite: break;
    }
    const long double magnitude = std::ldexp(static_cast<long double>(x.Significand()), x.Exponent() - 63);
    return x.Negative() ? -magnitude : magnitude;
}

} // namespace

Extended Sin(Extended x)
{
    return ToNative(Sin(ToSoft(x)));
}

Extended Cos(Extended x)
{
    return ToNative(Cos(ToSoft(x)));
}

} // namespace Vorlane

#endif
