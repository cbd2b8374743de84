#include "MappingHandlers.h"

namespace VorlaneCli {

void DemoMapping(uint16_t AU, uint16_t AV, int height, float& AX)
{
    // 5 x AV is an exact integer; the rest is extended precision in this order, and only the
    // stored result is rounded to single.
    const int fiveAV = 5 * int(AV);
    const long double widening = static_cast<long double>(fiveAV) / static_cast<long double>(height) + 1.0L;
    AX = static_cast<float>(static_cast<long double>(AU) / widening);
}

} // namespace VorlaneCli
