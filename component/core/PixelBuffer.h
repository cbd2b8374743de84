#pragma once

// Conventions shared by every kernel of the pixel core:
//  - A buffer is width x height pixel words with no gaps, stored bottom-up: the first
//    row in memory is the picture's bottom row. Everywhere outside the buffer rows are
//    counted from the top; RowWords() is the only place that flips, and Row(), PixelAt()
//    and RowStep() (for the vector gathers) build on it.
//  - Sizes are 16-bit: a side is 1..MaxPictureSide (65535), or the buffer is empty.
//  - Every reader takes the size from the buffer itself, never from geometry worked
//    out elsewhere, so nothing can run past the pixels a buffer was built with.
//  - "Extended" arithmetic is Extended (Extended.h: a 64-bit significand). Values a kernel keeps
//    in single precision are stored in float variables and later steps use the rounded
//    value; that rounding is part of the results. Rounding to an integer is to nearest,
//    ties to even (the default rounding mode); truncation is toward zero.
//  - Failing to get memory is not an error: the kernel returns an empty buffer. A block over
//    the memory budget (MemoryBudget.h) counts as memory that cannot be had.

#include "MemoryBudget.h"
#include "PixelWord.h"
#include "VorlaneExport.h"

#include <cassert>
#include <cstddef>
#include <memory>

namespace Vorlane {

class TWorkLedger;

// The largest side of a picture, a buffer or a client area (sizes are 16-bit).
inline constexpr int MaxPictureSide = 65535;

// One row of a buffer, counted from the top, with its bounds asserted on every use: the
// kernels read and write through it, so a wrong index is caught where it is made. Only a
// pointer and a width; it lives no longer than the buffer's words.
template <class Word> class RowView
{
public:
    RowView(Word* words, int width) : FWords(words), FWidth(width) {}

    int Width() const { return FWidth; }

    Word& operator[](int col) const
    {
        assert(col >= 0 && col < FWidth);
        return FWords[col];
    }

    // The count words from col on, for the loads and stores of the vector forms.
    Word* Span(int col, [[maybe_unused]] int count) const
    {
        assert(col >= 0 && count >= 0 && col + count <= FWidth);
        return FWords + col;
    }

private:
    Word* FWords;
    int FWidth;
};

class VORLANE_EXPORT PixelBuffer
{
public:
    PixelBuffer() = default;
    PixelBuffer(PixelBuffer&& other) noexcept;
    PixelBuffer& operator=(PixelBuffer&& other) noexcept;
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;
    ~PixelBuffer() = default;

    static PixelBuffer Empty() { return PixelBuffer(); }

    // A side of 0 or over 65535, a block over the memory budget, or memory that cannot be had
    // gives an empty buffer; the last two are recorded (LastRefusedAllocation). Inside a
    // TWorkScope (WorkBudget.h) the budget is the scope's ledger, with what it holds already.
    // With clear set every word starts as the empty pixel; otherwise the caller must
    // write every word (they may hold anything, the pixels of an earlier buffer too).
    // A large buffer may be given a block that a buffer of about the same size released
    // lately, whose pages are already in memory: a picture turning step by step then does
    // not pay for fresh pages at every step (see ReleasePooledBlocks).
    [[nodiscard]] static PixelBuffer Allocate(int width, int height, bool clear);

    bool IsEmpty() const { return !FWords; }
    explicit operator bool() const { return static_cast<bool>(FWords); }

    uint16_t Width() const { return FWidth; }
    uint16_t Height() const { return FHeight; }
    size_t WordCount() const { return size_t(FWidth) * FHeight; }

    // Memory order: bottom row first.
    PixelWord* Words() { return FWords.get(); }
    const PixelWord* Words() const { return FWords.get(); }

    // The row counted from the top.
    PixelWord* RowWords(int row)
    {
        assert(row >= 0 && row < FHeight);
        return FWords.get() + size_t(FWidth) * size_t(FHeight - 1 - row);
    }
    const PixelWord* RowWords(int row) const
    {
        assert(row >= 0 && row < FHeight);
        return FWords.get() + size_t(FWidth) * size_t(FHeight - 1 - row);
    }

    RowView<PixelWord> Row(int row) { return {RowWords(row), FWidth}; }
    RowView<const PixelWord> Row(int row) const { return {RowWords(row), FWidth}; }

    // Words from a row to the one below it, negative since the rows are stored bottom-up:
    // RowWords(0) + row * RowStep() + col is the word at (col, row).
    ptrdiff_t RowStep() const { return -ptrdiff_t(FWidth); }

    void Release();

private:
    // Gives the block back with its size in words, which may exceed WordCount(), and gives
    // the bytes it was charged back to its ledger.
    struct FreeWords {
        FreeWords() noexcept : Capacity(0) {}
        FreeWords(size_t capacity, std::shared_ptr<TWorkLedger> ledger, int64_t charged) noexcept
            : Capacity(capacity),
              Ledger(std::move(ledger)),
              Charged(charged)
        {
        }
        void operator()(PixelWord* words) const;
        size_t Capacity;
        std::shared_ptr<TWorkLedger> Ledger;
        int64_t Charged = 0;
    };

    std::unique_ptr<PixelWord[], FreeWords> FWords;
    uint16_t FWidth = 0;
    uint16_t FHeight = 0;
};

// The pixel in column col of row row (row 0 at the top). Reaching outside the buffer
// can only be a bug in the caller, so it is asserted rather than handled.
inline PixelWord PixelAt(const PixelBuffer& buffer, int col, int row)
{
    return buffer.Row(row)[col];
}

// The most recent allocation refused for want of memory on this thread, so that a caller
// that finds a buffer empty can say why. Count grows with every refusal; a caller compares
// it before and after the work it is asking about.
struct RefusedAllocation {
    int Width = 0;
    int Height = 0;
    int64_t Bytes = 0;
    bool OverBudget = false;                // false: the system had no memory to give (or the test hook said so)
    int64_t HeldBytes = 0;                  // what the work's ledger held already (0 outside a TWorkScope)
    int64_t LimitBytes = MemoryBudgetBytes; // the budget it was refused under
    uint64_t Count = 0;
};
VORLANE_EXPORT RefusedAllocation LastRefusedAllocation();

// Frees the blocks that released buffers left for reuse. Allocate keeps at most a few of them,
// and frees them all before it takes fresh memory, so a rebuild never holds more at once than
// it did without them; call this before other large work takes memory (the control does before
// it draws its picture again, and when it goes).
VORLANE_EXPORT void ReleasePooledBlocks();

} // namespace Vorlane
