#pragma once

#include <functional>
#include <type_traits>

namespace Vorlane {

// How many threads a kernel call may split its rows across, the calling thread
// included. 0 or less means every core. A call always returns only when all of its
// rows are done, so callers never see the threads.
void SetKernelThreadCount(int count);
int KernelThreadCount();

// Runs body(begin, end) over [0, count) in pieces of about grain items on the kernel threads
// and the calling thread, and returns when every piece is done: the entry for code outside the
// core (the platform's banded drawing). body must not throw. Nested or concurrent calls run
// inline, as Detail::ParallelFor's do.
void RunInPieces(int count, int grain, const std::function<void(int begin, int end)>& body);

namespace Detail {

using PieceFunction = void (*)(void* context, int begin, int end);
void ParallelForPieces(int count, int grain, PieceFunction piece, void* context);

// Runs body(begin, end) over [0, count) in pieces of about grain items, on the kernel
// threads and the calling thread, and returns when every piece is done. body must not
// throw. A call made while another is running (from a second thread, or from inside
// body) runs inline on its own thread instead of waiting, and so does one for which the
// system will not give threads. Nothing is allocated per call.
template <class Body> void ParallelFor(int count, int grain, Body&& body)
{
    using Type = std::remove_reference_t<Body>;
    ParallelForPieces(
        count, grain, [](void* context, int begin, int end) { (*static_cast<Type*>(context))(begin, end); },
        const_cast<void*>(static_cast<const void*>(&body)));
}

} // namespace Detail

} // namespace Vorlane
