#pragma once

#include <functional>

namespace Vorlane {

// How many threads a kernel call may split its rows across, the calling thread
// included. 0 or less means every core. A call always returns only when all of its
// rows are done, so callers never see the threads.
void SetKernelThreadCount(int count);
int KernelThreadCount();

namespace Detail {

// Runs body over [0, count) in pieces of about grain items, on the kernel threads and
// the calling thread, and returns when every piece is done. body must not throw. A call
// made while another is running (from a second thread, or from inside body) runs
// inline on its own thread instead of waiting.
void ParallelFor(int count, int grain, const std::function<void(int begin, int end)>& body);

} // namespace Detail

} // namespace Vorlane
