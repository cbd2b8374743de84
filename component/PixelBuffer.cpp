/*
 * Allocates, moves and frees the word storage behind a picture, and answers a size it cannot
 * provide with an empty buffer. A size within range that is turned down by the budget, the hook or
 * the allocator goes through Refuse, which records it. That record is kept per thread, while the
 * failure hook is shared by all threads.
 */
#include "PixelBuffer.h"

#include <cstdlib>
#include <utility>

namespace Vorlane {

namespace {

AllocationFailureHook& FailureHook()
{
    static AllocationFailureHook hook;
    return hook;
}

thread_local RefusedAllocation lastRefused;

PixelBuffer Refuse(int width, int height, bool overBudget)
{
    lastRefused.Width = width;
    lastRefused.Height = height;
    // Widened before multiplying: 65535 * 65535 is 4294836225, more than a 32-bit int holds.
    lastRefused.Bytes = int64_t(width) * height * int64_t(sizeof(PixelWord));
    lastRefused.OverBudget = overBudget;
    ++lastRefused.Count;
    return PixelBuffer::Empty();
}

} // namespace

// The words come from calloc or malloc in Allocate, so they must go back through free, not
// delete[].
void PixelBuffer::FreeWords::operator()(PixelWord* words) const
{
    std::free(words);
}

// The sizes are zeroed as the words move out, so the source is left empty and not a size without
// storage.
PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : FWords(std::move(other.FWords))
    , FWidth(std::exchange(other.FWidth, 0))
    , FHeight(std::exchange(other.FHeight, 0))
{
}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept
{
    if (this != &other) {
        FWords = std::move(other.FWords);
        FWidth = std::exchange(other.FWidth, 0);
        FHeight = std::exchange(other.FHeight, 0);
    }
    return *this;
}

PixelBuffer PixelBuffer::Allocate(int width, int height, bool clear)
{
    // Sizes out of range return empty without touching the refusal record. The upper limit keeps
    // the 16-bit casts below lossless.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return Empty();
    const size_t count = size_t(width) * size_t(height);
    if (int64_t(count) * int64_t(sizeof(PixelWord)) > MemoryBudgetBytes)
        return Refuse(width, height, true);
    // Asked only once the budget check has passed; true makes the allocation fail as if memory had
    // run out.
    if (const auto& hook = FailureHook(); hook && hook(width, height))
        return Refuse(width, height, false);

    // calloc rather than malloc + fill: fresh pages come zeroed, so a cleared
    // buffer costs nothing until it is written.
    void* memory = clear ? std::calloc(count, sizeof(PixelWord)) : std::malloc(count * sizeof(PixelWord));
    if (!memory)
        return Refuse(width, height, false);

    PixelBuffer buffer;
    buffer.FWords.reset(static_cast<PixelWord*>(memory));
    buffer.FWidth = static_cast<uint16_t>(width);
    buffer.FHeight = static_cast<uint16_t>(height);
    return buffer;
}

void PixelBuffer::Release()
{
    FWords.reset();
    FWidth = 0;
    FHeight = 0;
}

RefusedAllocation LastRefusedAllocation()
{
    return lastRefused;
}

void SetAllocationFailureHook(AllocationFailureHook hook)
{
    FailureHook() = std::move(hook);
}

} // namespace Vorlane
