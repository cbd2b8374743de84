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

} // namespace

void PixelBuffer::FreeWords::operator()(PixelWord* words) const
{
    std::free(words);
}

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
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return Empty();
    if (const auto& hook = FailureHook(); hook && hook(width, height))
        return Empty();

    const size_t count = size_t(width) * size_t(height);
    // calloc rather than malloc + fill: fresh pages come zeroed, so a cleared
    // buffer costs nothing until it is written.
    void* memory = clear ? std::calloc(count, sizeof(PixelWord)) : std::malloc(count * sizeof(PixelWord));
    if (!memory)
        return Empty();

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

void SetAllocationFailureHook(AllocationFailureHook hook)
{
    FailureHook() = std::move(hook);
}

} // namespace Vorlane
