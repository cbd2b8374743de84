#include "LargePages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Vorlane {

namespace BandedDraw {

void PreferLargePages(QImage& image)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    // Only images big enough that the allocator maps them on their own, so the advice goes with
    // them when they are freed instead of staying on the heap.
    constexpr qsizetype kOwnMapping = qsizetype(32) << 20;
    if (image.isNull() || image.sizeInBytes() < kOwnMapping)
        return;
    const auto start = reinterpret_cast<uintptr_t>(image.bits());
    // Only whole large pages inside the image: the memory around it is not ours to advise.
    const uintptr_t begin = (start + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (start + uintptr_t(image.sizeInBytes())) & ~(kLargePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(image);
#endif
}

} // namespace BandedDraw

} // namespace Vorlane
