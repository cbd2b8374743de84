#include "CpuFeatures.h"

#include <atomic>

namespace Vorlane {

namespace {

bool MachineHasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    // The built-in also checks that the system saves the wide registers.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

std::atomic<bool> Avx2Allowed{true};

} // namespace

bool KernelsUseAvx2()
{
    return Avx2Allowed.load(std::memory_order_relaxed) && MachineHasAvx2();
}

void SetKernelAvx2Allowed(bool allowed)
{
    Avx2Allowed.store(allowed, std::memory_order_relaxed);
}

} // namespace Vorlane
