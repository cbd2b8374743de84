#pragma once

namespace Vorlane {

// Whether the kernels may use their AVX2 forms: the processor (and the system) must
// offer AVX2, and it must not have been switched off. Every form gives the same bits,
// so the switch exists only for tests and benchmarks that hold one form against another.
bool KernelsUseAvx2();
void SetKernelAvx2Allowed(bool allowed);

} // namespace Vorlane
