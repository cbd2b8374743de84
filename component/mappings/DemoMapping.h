#pragma once

// The demo form's custom mapping, shared by the form and by the command line's --mapping demo,
// so that both show the same pixels.

#include <cstdint>

namespace VorlaneDemo {

// Row AV of a control height pixels high (at least 1) takes its columns from a stretch of the
// picture 1 + 5 AV / height times narrower, so the picture widens toward the bottom: the column
// AU / (5 AV / height + 1). 5 AV is an exact integer; the rest is extended precision in this
// order, and only the result is rounded to single.
inline float DemoMappedColumn(uint16_t AU, uint16_t AV, int height)
{
    const int fiveRows = 5 * int(AV);
    const long double narrowing = static_cast<long double>(fiveRows) / static_cast<long double>(height) + 1.0L;
    return static_cast<float>(static_cast<long double>(AU) / narrowing);
}

} // namespace VorlaneDemo
