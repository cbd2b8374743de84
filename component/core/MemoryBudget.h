#pragma once

// One budget for every large block of pixels the project takes: a decoded picture and each of
// the control's buffers alike. A picture from a stranger can ask for a 65535 x 1 strip whose
// turned box is 46341 x 46341 (8 GiB); a block over the budget is refused the way memory that
// cannot be had is, so such a picture shows nothing instead of taking the machine down.
// Change it here; everything that sizes a block reads it from here.

#include <cstdint>

namespace Vorlane {

inline constexpr int64_t MemoryBudgetBytes = int64_t(1) << 30; // 1 GiB

// Whole MiB, rounded up, for messages: 1 byte over the budget must not read as the budget.
inline constexpr int64_t MebibytesRoundedUp(int64_t bytes)
{
    return (bytes + (int64_t(1) << 20) - 1) >> 20;
}

} // namespace Vorlane
