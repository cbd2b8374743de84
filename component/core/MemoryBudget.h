#pragma once

// One budget for every large block of pixels the project takes: a decoded picture and each of
// the control's buffers alike, and what one engine holds of them together (WorkBudget.h). A
// picture from a stranger can ask for a 65535 x 1 strip whose turned box is 46341 x 46341
// (8 GiB); a block over the budget is refused the way memory that cannot be had is, so such a
// picture shows nothing instead of taking the machine down.
// Change it here; everything that sizes a block reads it from here.

#include <cstdint>

namespace Vorlane {

inline constexpr int64_t MemoryBudgetBytes = int64_t(1) << 30; // 1 GiB

// What one load and render takes beyond the budget, with the picture as read, its captures and
// its buffers counted together within it: the memory of the libraries themselves (the decoders'
// rows and tables, the toolkit's drawing, the program's own code and data) stays below this. On
// top come, while they live: a picture read through Qt's image plugins as the plugin gives it,
// before its conversion to 32 bits (at most 3 bytes a pixel, while it is converted); and the
// command line's output, the composed client area and the pixels beneath the control that its
// paint reads, 4 bytes a client pixel each (with --buffer, the one image of the buffer).
inline constexpr int64_t WorkAllowanceBytes = int64_t(64) << 20; // 64 MiB

// Whole MiB, rounded up, for messages: 1 byte over the budget must not read as the budget.
inline constexpr int64_t MebibytesRoundedUp(int64_t bytes)
{
    return (bytes + (int64_t(1) << 20) - 1) >> 20;
}

} // namespace Vorlane
