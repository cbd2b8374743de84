#pragma once

#include "AllocationFailureHook.h"
#include "PixelBuffer.h"

#include <cstdint>
#include <random>

namespace VorlaneTest {

using Vorlane::MakePixel;
using Vorlane::PixelBuffer;
using Vorlane::PixelWord;

// An opaque picture in which every pixel names its own column and row, so a pixel that
// lands in the wrong place shows it.
inline PixelWord Marker(int col, int row)
{
    return MakePixel(static_cast<uint8_t>(10 + col), static_cast<uint8_t>(100 + row), 7, 255);
}

inline PixelBuffer MarkedPicture(int width, int height)
{
    PixelBuffer b = PixelBuffer::Allocate(width, height, false);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            b.RowWords(row)[col] = Marker(col, row);
    return b;
}

inline PixelBuffer SolidPicture(int width, int height, PixelWord word)
{
    PixelBuffer b = PixelBuffer::Allocate(width, height, false);
    for (size_t i = 0; i < b.WordCount(); ++i)
        b.Words()[i] = word;
    return b;
}

// Random words with alpha spread over 0, 255 and everything between.
inline PixelBuffer RandomPicture(int width, int height, uint32_t seed)
{
    PixelBuffer b = PixelBuffer::Allocate(width, height, false);
    std::mt19937 rng(seed);
    for (size_t i = 0; i < b.WordCount(); ++i) {
        const uint32_t r = rng();
        const uint32_t pick = r >> 30;
        const uint32_t alpha = pick == 0 ? 0 : pick == 1 ? 255 : (r >> 8) & 0xFF;
        b.Words()[i] = (r & 0x00FFFFFFu) | (alpha << 24);
    }
    return b;
}

// Scoped allocation failure; the hook is always removed again.
class FailingAllocations
{
public:
    FailingAllocations()
    {
        Vorlane::SetAllocationFailureHook([](int, int) { return true; });
    }
    ~FailingAllocations() { Vorlane::SetAllocationFailureHook({}); }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

} // namespace VorlaneTest
