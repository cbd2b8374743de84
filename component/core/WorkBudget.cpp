/*
 * Each thread has one current ledger, which scopes swap in and put back; a ledger admits bytes by
 * atomic compare and exchange.
 */
#include "WorkBudget.h"

#include <utility>

namespace Vorlane {

namespace {

thread_local std::shared_ptr<TWorkLedger> tCurrent;

} // namespace

bool TWorkLedger::Take(int64_t bytes)
{
    int64_t held = FHeld.load();
    // A failed exchange reloads held, so the limit is tested again on the new total.
    do {
        if (held + FFixed.load() + bytes > FLimit)
            return false;
    } while (!FHeld.compare_exchange_weak(held, held + bytes));
    return true;
}

TWorkScope::TWorkScope(std::shared_ptr<TWorkLedger> ledger) : FPrevious(std::exchange(tCurrent, std::move(ledger)))
{
}

TWorkScope::~TWorkScope()
{
    tCurrent = std::move(FPrevious);
}

const std::shared_ptr<TWorkLedger>& TWorkScope::Current()
{
    return tCurrent;
}

} // namespace Vorlane
