#pragma once

// A test seam, apart from PixelBuffer.h so that it is not installed with it: the library does
// not export it, and tests reach it through vorlane_private or the core itself.

#include <functional>

namespace Vorlane {

// Test seam for running out of memory: while a hook is set, PixelBuffer::Allocate asks it first
// and returns an empty buffer when it says true. Not for production use; not thread-safe.
using AllocationFailureHook = std::function<bool(int width, int height)>;
void SetAllocationFailureHook(AllocationFailureHook hook); // pass {} to remove
// What the hook says of a width x height block that is not a buffer (the platform's copies of
// pixels), so one seam fails them all; false without a hook.
bool AllocationFailureHookRefuses(int width, int height);

} // namespace Vorlane
