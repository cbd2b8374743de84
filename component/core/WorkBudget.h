#pragma once

// What one piece of work holds at once, counted against one budget: an engine's picture as read,
// its captures and its four buffers together, rather than each block alone against the budget.
// A picture that fills the budget by itself then leaves no room for its capture, and is refused
// before the capture takes memory, instead of the work taking four times the budget.
//
// While a TWorkScope is open on a thread, PixelBuffer::Allocate on that thread charges its
// ledger and refuses (as over the budget) a buffer that would take the ledger past its limit; the
// buffer gives its bytes back when it goes, on whatever thread and however long after.

#include "MemoryBudget.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Vorlane {

class TWorkLedger
{
public:
    explicit TWorkLedger(int64_t limit = MemoryBudgetBytes) : FLimit(limit) {}

    int64_t Limit() const { return FLimit; }
    // The blocks charged now, the fixed part included.
    int64_t Held() const { return FHeld.load() + FFixed.load(); }
    // What the work holds besides its blocks (the picture as read); replaces the last value.
    void SetFixed(int64_t bytes) { FFixed.store(bytes); }
    // Charges bytes when they fit under the limit with what is held; false, nothing charged, when not.
    bool Take(int64_t bytes);
    void Give(int64_t bytes) { FHeld.fetch_sub(bytes); }

private:
    const int64_t FLimit;
    std::atomic<int64_t> FHeld{0};
    std::atomic<int64_t> FFixed{0};
};

// Makes ledger the one that buffers allocated on this thread are charged to, until the scope
// ends; scopes nest (the inner ledger counts while it is open). A null ledger charges nothing.
class TWorkScope
{
public:
    explicit TWorkScope(std::shared_ptr<TWorkLedger> ledger);
    ~TWorkScope();
    TWorkScope(const TWorkScope&) = delete;
    TWorkScope& operator=(const TWorkScope&) = delete;

    // The ledger open on this thread, or null.
    static const std::shared_ptr<TWorkLedger>& Current();

private:
    std::shared_ptr<TWorkLedger> FPrevious;
};

} // namespace Vorlane
