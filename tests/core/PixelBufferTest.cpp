#include "PixelBuffer.h"

#include "AllocationFailureHook.h"
#include "TestPictures.h"
#include "WorkBudget.h"

#include <gtest/gtest.h>

#include <utility>

using namespace Vorlane;

namespace {

TEST(PixelBuffer, StoresRowsBottomUpAndCountsThemFromTheTop)
{
    PixelBuffer b = PixelBuffer::Allocate(4, 3, false);
    ASSERT_FALSE(b.IsEmpty());
    for (size_t i = 0; i < b.WordCount(); ++i)
        b.Words()[i] = static_cast<PixelWord>(i);

    struct Case {
        int col, row;
        PixelWord word;
    };
    const Case cases[] = {{0, 0, 8}, {3, 2, 3}, {0, 2, 0}, {3, 0, 11}, {1, 1, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(PixelAt(b, c.col, c.row), c.word) << "col " << c.col << " row " << c.row;
    EXPECT_EQ(b.RowWords(0), b.Words() + 8);
    EXPECT_EQ(b.RowWords(2), b.Words());
}

TEST(PixelBuffer, RowViewsAndTheRowStepReachTheWordsPixelAtReads)
{
    PixelBuffer b = PixelBuffer::Allocate(4, 3, false);
    ASSERT_FALSE(b.IsEmpty());
    for (size_t i = 0; i < b.WordCount(); ++i)
        b.Words()[i] = static_cast<PixelWord>(i);
    EXPECT_EQ(b.RowStep(), -4);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(b.Row(row).Width(), 4);
        for (int col = 0; col < 4; ++col) {
            EXPECT_EQ(b.Row(row)[col], PixelAt(b, col, row)) << "col " << col << " row " << row;
            EXPECT_EQ(b.RowWords(0)[row * b.RowStep() + col], PixelAt(b, col, row)) << "col " << col << " row " << row;
        }
    }
    EXPECT_EQ(b.Row(1).Span(1, 3), b.RowWords(1) + 1);
}

TEST(PixelBuffer, AllocateGivesAnEmptyBufferForSizesOutsideSixteenBits)
{
    const std::pair<int, int> sizes[] = {{0, 5}, {5, 0}, {-1, 5}, {5, -1}, {65536, 1}, {1, 65536}};
    for (auto [w, h] : sizes) {
        const PixelBuffer b = PixelBuffer::Allocate(w, h, true);
        EXPECT_TRUE(b.IsEmpty()) << w << " x " << h;
        EXPECT_FALSE(b);
        EXPECT_EQ(b.Width(), 0);
        EXPECT_EQ(b.Height(), 0);
        EXPECT_EQ(b.WordCount(), 0u);
    }
    const PixelBuffer widest = PixelBuffer::Allocate(65535, 1, true);
    ASSERT_TRUE(widest);
    EXPECT_EQ(widest.Width(), 65535);
}

TEST(PixelBuffer, ClearedBufferHoldsOnlyEmptyPixels)
{
    const PixelBuffer b = PixelBuffer::Allocate(37, 11, true);
    ASSERT_TRUE(b);
    for (size_t i = 0; i < b.WordCount(); ++i)
        ASSERT_EQ(b.Words()[i], 0u) << i;
}

TEST(PixelBuffer, MovesCarryTheSizeAndLeaveTheSourceEmpty)
{
    PixelBuffer a = VorlaneTest::MarkedPicture(3, 2);
    const PixelWord* words = a.Words();
    PixelBuffer b = std::move(a);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.Width(), 0);
    EXPECT_EQ(b.Words(), words);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 2);

    a = std::move(b);
    EXPECT_EQ(a.Words(), words);
    EXPECT_TRUE(b.IsEmpty());

    a.Release();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.Height(), 0);
    a.Release(); // releasing an empty buffer does nothing
    EXPECT_TRUE(PixelBuffer::Empty().IsEmpty());
}

TEST(PixelBuffer, FailureHookIsAskedWithTheSizeAndCanBeRemoved)
{
    int askedWidth = 0, askedHeight = 0;
    SetAllocationFailureHook([&](int w, int h) {
        askedWidth = w;
        askedHeight = h;
        return w == 7;
    });
    EXPECT_TRUE(PixelBuffer::Allocate(7, 9, true).IsEmpty());
    EXPECT_EQ(askedWidth, 7);
    EXPECT_EQ(askedHeight, 9);
    EXPECT_FALSE(PixelBuffer::Allocate(8, 9, true).IsEmpty());
    SetAllocationFailureHook({});
    EXPECT_FALSE(PixelBuffer::Allocate(7, 9, true).IsEmpty());
}

TEST(PixelBuffer, ABlockOverTheBudgetIsRefusedWithoutAskingAndRecorded)
{
    // 16384 x 16384 is exactly the budget; one more row is over it.
    struct Case {
        int w, h;
        bool allowed;
    };
    const Case cases[] = {{16384, 16385, false}, {46341, 46341, false}, {65535, 65535, false}, {16384, 16384, true}};
    for (const Case& c : cases) {
        int asked = 0;
        SetAllocationFailureHook([&](int, int) {
            ++asked;
            return true; // nothing is actually taken for the sizes that are allowed
        });
        const uint64_t before = LastRefusedAllocation().Count;
        EXPECT_TRUE(PixelBuffer::Allocate(c.w, c.h, true).IsEmpty());
        SetAllocationFailureHook({});
        const RefusedAllocation refused = LastRefusedAllocation();
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_EQ(asked, c.allowed ? 1 : 0) << "a block over the budget never reaches the allocator";
        EXPECT_EQ(refused.Count, before + 1);
        EXPECT_EQ(refused.Width, c.w);
        EXPECT_EQ(refused.Height, c.h);
        EXPECT_EQ(refused.Bytes, int64_t(c.w) * c.h * 4);
        EXPECT_EQ(refused.OverBudget, !c.allowed);
    }
    EXPECT_EQ(MebibytesRoundedUp(MemoryBudgetBytes + 1), 1025);
    EXPECT_EQ(MebibytesRoundedUp(MemoryBudgetBytes), 1024);
}

// A steady rotation rebuilds its buffers at about the same size again and again; the block of a
// released one serves the next, whatever it held, and a cleared one comes back cleared.
TEST(PixelBuffer, ALargeReleasedBlockServesTheNextBufferOfAboutItsSize)
{
    ReleasePooledBlocks();
    PixelBuffer first = PixelBuffer::Allocate(1000, 700, false);
    ASSERT_TRUE(first);
    const PixelWord* block = first.Words();
    for (size_t i = 0; i < first.WordCount(); ++i)
        first.Words()[i] = 0xDEADBEEFu;
    first.Release();

    PixelBuffer second = PixelBuffer::Allocate(990, 700, true);
    ASSERT_TRUE(second);
    EXPECT_EQ(second.Words(), block);
    EXPECT_EQ(second.Width(), 990);
    for (size_t i = 0; i < second.WordCount(); ++i)
        ASSERT_EQ(second.Words()[i], 0u) << i;

    // Moved buffers give their block back all the same.
    PixelBuffer moved = std::move(second);
    moved = PixelBuffer::Empty();
    PixelBuffer third = PixelBuffer::Allocate(1000, 700, false);
    EXPECT_EQ(third.Words(), block);
    third.Release();

    // A kept block is no way around the budget or a refusal.
    SetAllocationFailureHook([](int, int) { return true; });
    EXPECT_TRUE(PixelBuffer::Allocate(1000, 700, false).IsEmpty());
    SetAllocationFailureHook({});
    EXPECT_TRUE(PixelBuffer::Allocate(16384, 16385, false).IsEmpty());
    ReleasePooledBlocks();
}

// The turned box of an 8192 x 8192 picture (11585 x 11585, over a quarter of the memory budget) is
// kept too, beside a smaller block, and serves the next buffer of its size as it was left: fresh
// memory would not hold what was written.
TEST(PixelBuffer, ABlockOverThePoolsShareServesTheNextBufferOfItsSize)
{
    ReleasePooledBlocks();
    PixelBuffer box = PixelBuffer::Allocate(11585, 11585, false);
    PixelBuffer scaled = PixelBuffer::Allocate(1000, 700, false);
    ASSERT_TRUE(box);
    ASSERT_TRUE(scaled);
    const PixelWord* boxBlock = box.Words();
    const PixelWord* scaledBlock = scaled.Words();
    box.Words()[0] = box.Words()[box.WordCount() - 1] = 0xDEADBEEFu;
    box.Release();
    scaled.Release();

    PixelBuffer again = PixelBuffer::Allocate(11585, 11585, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.Words(), boxBlock);
    EXPECT_EQ(again.Words()[0], 0xDEADBEEFu);
    EXPECT_EQ(again.Words()[again.WordCount() - 1], 0xDEADBEEFu);
    EXPECT_EQ(PixelBuffer::Allocate(1000, 700, false).Words(), scaledBlock);
    again.Release();
    ReleasePooledBlocks();
}

} // namespace

// Inside a work scope the buffers count together: one that would take the work past its budget
// is refused without asking, with what the work held; each gives its bytes back when it goes,
// also after the scope has ended, and a nested scope counts on its own ledger.
TEST(PixelBuffer, BuffersOfOneWorkShareItsBudget)
{
    const auto ledger = std::make_shared<TWorkLedger>(int64_t(100) * 100 * 4 * 3); // three 100 x 100
    ledger->SetFixed(int64_t(100) * 100 * 4);
    PixelBuffer kept;
    {
        const TWorkScope work(ledger);
        PixelBuffer first = PixelBuffer::Allocate(100, 100, true);
        kept = PixelBuffer::Allocate(100, 100, false);
        ASSERT_FALSE(first.IsEmpty());
        ASSERT_FALSE(kept.IsEmpty());
        EXPECT_EQ(ledger->Held(), ledger->Limit());

        EXPECT_TRUE(PixelBuffer::Allocate(1, 1, false).IsEmpty());
        const RefusedAllocation refused = LastRefusedAllocation();
        EXPECT_TRUE(refused.OverBudget);
        EXPECT_EQ(refused.Bytes, 4);
        EXPECT_EQ(refused.HeldBytes, ledger->Limit());
        EXPECT_EQ(refused.LimitBytes, ledger->Limit());
        {
            const TWorkScope other(std::make_shared<TWorkLedger>());
            EXPECT_FALSE(PixelBuffer::Allocate(100, 100, false).IsEmpty());
        }
        EXPECT_EQ(ledger->Held(), ledger->Limit());
        first.Release();
        EXPECT_FALSE(PixelBuffer::Allocate(100, 100, false).IsEmpty()); // released at once
    }
    EXPECT_EQ(ledger->Held(), int64_t(100) * 100 * 4 * 2);
    EXPECT_FALSE(PixelBuffer::Allocate(1000, 1000, false).IsEmpty()) << "outside the scope, not counted";
    kept.Release();
    EXPECT_EQ(ledger->Held(), int64_t(100) * 100 * 4);
}
