#include "PixelBuffer.h"

#include "AllocationFailureHook.h"
#include "WorkBudget.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define VORLANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORLANE_ASAN 1
#endif
#endif
#if VORLANE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace Vorlane {

namespace {

// Under AddressSanitizer the words nobody may touch (a pooled block, the spare words past a
// buffer's own) are poisoned: a read or write there is reported like one past a freed or too
// small block.
void SetUsable(PixelWord* words, size_t count, bool usable)
{
#if VORLANE_ASAN
    if (usable)
        ASAN_UNPOISON_MEMORY_REGION(words, count * sizeof(PixelWord));
    else
        ASAN_POISON_MEMORY_REGION(words, count * sizeof(PixelWord));
#else
    (void)words;
    (void)count;
    (void)usable;
#endif
}

// Blocks of released buffers, kept for the next buffers of about their size. A large block
// otherwise goes back to the system and the next one comes as fresh pages, each faulted in and
// zeroed on its first touch, a cost a steady rotation would pay at every step. Small blocks the
// allocator keeps at hand by itself. Up to PoolBlocks blocks of up to PoolWords in all share the
// pool; a block larger than that (the turned box of a picture of 8192 x 8192) is kept alone
// beside them, while all that is kept stays within the memory budget.
constexpr size_t PooledMinWords = (size_t(256) << 10) / sizeof(PixelWord);
constexpr int PoolBlocks = 4;
constexpr size_t PoolWords = size_t(MemoryBudgetBytes / 4) / sizeof(PixelWord);
constexpr size_t BudgetWords = size_t(MemoryBudgetBytes) / sizeof(PixelWord);

struct PooledBlock {
    PixelWord* Words = nullptr;
    size_t Capacity = 0;
};

struct BlockPool {
    std::mutex Lock;
    PooledBlock Blocks[PoolBlocks]; // the oldest first
    int Count = 0;
    size_t Words = 0;  // in Blocks
    PooledBlock Large; // over PoolWords, or none
};

// Room for every block a pool may hold.
constexpr int PoolCapacity = PoolBlocks + 1;

BlockPool& Pool()
{
    // Never destroyed: a buffer in static storage may be released after it would have been.
    static BlockPool* const pool = new BlockPool;
    return *pool;
}

void FreeBlocks(PooledBlock* blocks, int count)
{
    for (int i = 0; i < count; ++i) {
        SetUsable(blocks[i].Words, blocks[i].Capacity, true);
        std::free(blocks[i].Words);
    }
}

// Takes block i out of the pool; the lock is held.
PooledBlock Remove(BlockPool& pool, int i)
{
    const PooledBlock block = pool.Blocks[i];
    std::move(pool.Blocks + i + 1, pool.Blocks + pool.Count, pool.Blocks + i);
    --pool.Count;
    pool.Words -= block.Capacity;
    return block;
}

PooledBlock RemoveLarge(BlockPool& pool)
{
    return std::exchange(pool.Large, PooledBlock{});
}

// Takes every block out of the pool into victims, giving their number; the lock is held.
int Drain(BlockPool& pool, PooledBlock* victims)
{
    int count = 0;
    while (pool.Count > 0)
        victims[count++] = Remove(pool, 0);
    if (pool.Large.Words)
        victims[count++] = RemoveLarge(pool);
    return count;
}

// Whether a block of capacity serves count words: it holds them with at most an eighth to spare.
bool Serves(size_t capacity, size_t count)
{
    return capacity >= count && capacity - count <= count / 8;
}

// The smallest pooled block that serves count words. When there is none every pooled block (the
// large one too) is freed, so fresh memory is never taken while old blocks wait:
// a rebuild holds no more at once than it would without the pool.
PooledBlock TakePooled(size_t count)
{
    BlockPool& pool = Pool();
    PooledBlock victims[PoolCapacity];
    int victimCount = 0;
    PooledBlock found;
    {
        const std::lock_guard<std::mutex> lock(pool.Lock);
        int best = -1;
        for (int i = 0; i < pool.Count; ++i) {
            const size_t capacity = pool.Blocks[i].Capacity;
            if (Serves(capacity, count) && (best < 0 || capacity < pool.Blocks[best].Capacity))
                best = i;
        }
        if (best >= 0)
            found = Remove(pool, best);
        else if (pool.Large.Words && Serves(pool.Large.Capacity, count))
            found = RemoveLarge(pool);
        else
            victimCount = Drain(pool, victims);
    }
    FreeBlocks(victims, victimCount);
    return found;
}

// The newest block stays; the oldest ones, then the large one, make room for it.
void GiveBack(PixelWord* words, size_t capacity)
{
    if (capacity < PooledMinWords || capacity > BudgetWords) {
        SetUsable(words, capacity, true);
        std::free(words);
        return;
    }
    BlockPool& pool = Pool();
    PooledBlock victims[PoolCapacity];
    int victimCount = 0;
    SetUsable(words, capacity, false);
    {
        const std::lock_guard<std::mutex> lock(pool.Lock);
        if (capacity > PoolWords) {
            if (pool.Large.Words)
                victims[victimCount++] = RemoveLarge(pool);
            while (pool.Count > 0 && pool.Words + capacity > BudgetWords)
                victims[victimCount++] = Remove(pool, 0);
            pool.Large = PooledBlock{words, capacity};
        } else {
            while (pool.Count == PoolBlocks || pool.Words + capacity > PoolWords)
                victims[victimCount++] = Remove(pool, 0);
            if (pool.Large.Words && pool.Words + capacity + pool.Large.Capacity > BudgetWords)
                victims[victimCount++] = RemoveLarge(pool);
            pool.Blocks[pool.Count++] = PooledBlock{words, capacity};
            pool.Words += capacity;
        }
    }
    FreeBlocks(victims, victimCount);
}

AllocationFailureHook& FailureHook()
{
    static AllocationFailureHook hook;
    return hook;
}

thread_local RefusedAllocation lastRefused;

PixelBuffer Refuse(int width, int height, bool overBudget, const TWorkLedger* ledger = nullptr)
{
    lastRefused.Width = width;
    lastRefused.Height = height;
    lastRefused.Bytes = int64_t(width) * height * int64_t(sizeof(PixelWord));
    lastRefused.OverBudget = overBudget;
    lastRefused.HeldBytes = ledger ? ledger->Held() : 0;
    lastRefused.LimitBytes = ledger ? ledger->Limit() : MemoryBudgetBytes;
    ++lastRefused.Count;
    return PixelBuffer::Empty();
}

} // namespace

void PixelBuffer::FreeWords::operator()(PixelWord* words) const
{
    GiveBack(words, Capacity);
    if (Ledger)
        Ledger->Give(Charged);
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : FWords(std::move(other.FWords)),
      FWidth(std::exchange(other.FWidth, 0)),
      FHeight(std::exchange(other.FHeight, 0))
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
    if (width <= 0 || height <= 0 || width > MaxPictureSide || height > MaxPictureSide)
        return Empty();
    const size_t count = size_t(width) * size_t(height);
    if (int64_t(count) * int64_t(sizeof(PixelWord)) > MemoryBudgetBytes)
        return Refuse(width, height, true);
    if (const auto& hook = FailureHook(); hook && hook(width, height))
        return Refuse(width, height, false);
    // Charged before the memory is asked for, so a work over its budget takes none.
    const int64_t bytes = int64_t(count) * int64_t(sizeof(PixelWord));
    const std::shared_ptr<TWorkLedger>& ledger = TWorkScope::Current();
    if (ledger && !ledger->Take(bytes))
        return Refuse(width, height, true, ledger.get());

    PixelWord* words = nullptr;
    size_t capacity = count;
    if (count >= PooledMinWords) {
        const PooledBlock pooled = TakePooled(count);
        if (pooled.Words) {
            words = pooled.Words;
            capacity = pooled.Capacity;
            SetUsable(words, count, true);
            if (clear)
                std::memset(words, 0, count * sizeof(PixelWord));
        } else {
            // Room to grow: a picture turning toward 45 degrees needs a slightly larger box at
            // every step. The spare pages are never touched unless a later buffer needs them.
            capacity = std::min(count + count / 16, BudgetWords);
        }
    }
    if (!words) {
        // calloc rather than malloc + fill: fresh pages come zeroed, so a cleared
        // buffer costs nothing until it is written.
        void* memory = clear ? std::calloc(capacity, sizeof(PixelWord)) : std::malloc(capacity * sizeof(PixelWord));
        if (!memory) {
            if (ledger)
                ledger->Give(bytes);
            return Refuse(width, height, false);
        }
        words = static_cast<PixelWord*>(memory);
    }
    SetUsable(words + count, capacity - count, false);

    PixelBuffer buffer;
    buffer.FWords = std::unique_ptr<PixelWord[], FreeWords>(words, FreeWords{capacity, ledger, ledger ? bytes : 0});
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

void ReleasePooledBlocks()
{
    BlockPool& pool = Pool();
    PooledBlock victims[PoolCapacity];
    int victimCount = 0;
    {
        const std::lock_guard<std::mutex> lock(pool.Lock);
        victimCount = Drain(pool, victims);
    }
    FreeBlocks(victims, victimCount);
}

RefusedAllocation LastRefusedAllocation()
{
    return lastRefused;
}

void SetAllocationFailureHook(AllocationFailureHook hook)
{
    FailureHook() = std::move(hook);
}

bool AllocationFailureHookRefuses(int width, int height)
{
    const auto& hook = FailureHook();
    return hook && hook(width, height);
}

} // namespace Vorlane
